#include "vision/camera_sway.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core/course_geometry.h"
#include "vision/patch_registration.h"

namespace pathvane::vision {
namespace {

// The smaller eigenvalue of the patch's gradient structure tensor, per pixel: how well the
// patch pins a shift down in its weakest direction.
double texture(const cv::Mat& grey, const cv::Rect& area) {
  cv::Mat patch;
  grey(area).convertTo(patch, CV_32F);
  cv::Mat gx, gy;
  cv::Sobel(patch, gx, CV_32F, 1, 0, 3, 1.0 / 8);
  cv::Sobel(patch, gy, CV_32F, 0, 1, 3, 1.0 / 8);
  const cv::Rect inner(1, 1, area.width - 2, area.height - 2);
  const double xx = cv::sum(gx(inner).mul(gx(inner)))[0];
  const double yy = cv::sum(gy(inner).mul(gy(inner)))[0];
  const double xy = cv::sum(gx(inner).mul(gy(inner)))[0];
  const double half_trace = (xx + yy) / 2;
  const double root = std::sqrt(std::max(0.0, half_trace * half_trace - (xx * yy - xy * xy)));
  return (half_trace - root) / inner.area();
}

// Texture enough for a hundredth of a pixel: a mean squared gradient of a grey level per pixel.
constexpr double kLeastTexture = 1.0;

// Still patches keep this far inside the picture: a patch at its edge could not be followed
// the fraction of a pixel it moves out of the picture, and would be lost to the sway.
constexpr int kEdge = 8;

struct PatchShift {
  cv::Point2d centre;
  cv::Point2d shift;
};

}  // namespace

std::vector<cv::Rect> patches_around(const cv::Mat& reference_grey,
                                     const std::vector<cv::Point2d>& anchors, int size) {
  std::vector<cv::Rect> patches;
  const cv::Rect picture(kEdge, kEdge, reference_grey.cols - 2 * kEdge,
                         reference_grey.rows - 2 * kEdge);
  for (const cv::Point2d& a : anchors) {
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) continue;
    cv::Rect area(static_cast<int>(std::lround(a.x - size / 2.0)),
                  static_cast<int>(std::lround(a.y - size / 2.0)), size, size);
    // A buoy near the picture's edge keeps its patch, moved inwards as far as the edge asks,
    // so long as the buoy itself stays in it.
    area.x = std::clamp(area.x, picture.x, std::max(picture.x, picture.br().x - size));
    area.y = std::clamp(area.y, picture.y, std::max(picture.y, picture.br().y - size));
    if ((area & picture) != area || !area.contains(cv::Point(static_cast<int>(a.x),
                                                             static_cast<int>(a.y)))) {
      continue;
    }
    if (texture(reference_grey, area) >= kLeastTexture) patches.push_back(area);
  }
  return patches;
}

std::vector<cv::Rect> shore_patches(const cv::Mat& reference_grey, double above_y, int size,
                                    int count) {
  std::vector<cv::Rect> patches;
  const int bottom = std::min(reference_grey.rows - kEdge, static_cast<int>(std::floor(above_y)));
  if (bottom < kEdge + size || count < 1) return patches;
  const int columns = (reference_grey.cols - 2 * kEdge) / size;
  // In each column of patches, the most textured one above the row.
  struct Candidate {
    cv::Rect area;
    double texture;
  };
  std::vector<Candidate> best;
  for (int c = 0; c < columns; ++c) {
    Candidate pick{{}, 0};
    for (int y = bottom - size; y >= kEdge; y -= size / 2) {
      const cv::Rect area(kEdge + c * size, y, size, size);
      const double t = texture(reference_grey, area);
      if (t > pick.texture) pick = {area, t};
    }
    if (pick.texture >= kLeastTexture) best.push_back(pick);
  }
  // Every other column first, so that the patches spread across the picture.
  if (static_cast<int>(best.size()) <= count) {
    for (const Candidate& c : best) patches.push_back(c.area);
    return patches;
  }
  const double step = static_cast<double>(best.size() - 1) / std::max(1, count - 1);
  for (int i = 0; i < count; ++i) {
    patches.push_back(best[static_cast<std::size_t>(std::lround(i * step))].area);
  }
  return patches;
}

std::vector<cv::Rect> still_patches(const cv::Mat& reference_grey,
                                    const std::vector<cv::Point2d>& buoys, double far_gate_y,
                                    int most) {
  const int size = std::clamp(reference_grey.cols / 24, 24, 64);
  // The shore in patches up to twice the buoys' size, as its band above the far gate allows.
  const int band = static_cast<int>(std::floor(far_gate_y)) - size - kEdge;
  std::vector<cv::Rect> patches = shore_patches(
      reference_grey, far_gate_y - size, std::clamp(band, size, 2 * size), std::max(0, most / 2));
  const std::vector<cv::Rect> round = patches_around(reference_grey, buoys, size);
  const int room = most - static_cast<int>(patches.size());
  if (room <= 0 || round.empty()) return patches;
  if (static_cast<int>(round.size()) <= room) {
    patches.insert(patches.end(), round.begin(), round.end());
    return patches;
  }
  // Every so many, so that the near and the far buoys both stay.
  const double step = static_cast<double>(round.size() - 1) / std::max(1, room - 1);
  for (int i = 0; i < room; ++i)
    patches.push_back(round[static_cast<std::size_t>(std::lround(i * step))]);
  return patches;
}

cv::Rect boat_zone(
    const BoatPlace& boat,
    const std::function<std::optional<cv::Point2d>(double, double)>& course_to_picture,
    cv::Size picture) {
  // On the water: the skier swings out beyond the skier buoys on a rope of up to 18.25 m
  // behind the pylon; the hull reaches a few metres ahead of it; the boat's place is
  // predicted to a few metres.
  constexpr double kAcross = course::kSkierBuoyOffset + 5.0;
  constexpr double kBehind = 18.25 + 6.0;
  constexpr double kAhead = 10.0;
  // Above it: the skier, the pylon and a burst of spray over either.
  constexpr double kHeight = 4.0;
  const double heading = boat.heading < 0 ? -1.0 : 1.0;
  const double back = boat.course_y - heading * kBehind;
  const double front = boat.course_y + heading * kAhead;
  const double left = course::kReferenceLineX - kAcross, right = course::kReferenceLineX + kAcross;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  bool unseen = false;
  for (double y : {back, boat.course_y, front}) {
    for (double x : {left, course::kReferenceLineX, right}) {
      const std::optional<cv::Point2d> p = course_to_picture(x, y);
      const std::optional<cv::Point2d> beside = course_to_picture(x + 1.0, y);
      if (!p || !beside || !std::isfinite(p->x) || !std::isfinite(p->y)) {
        unseen = true;
        continue;
      }
      // A metre upright spans about as many pixels as a metre across at the same distance.
      const double per_metre = std::hypot(beside->x - p->x, beside->y - p->y);
      x0 = std::min(x0, p->x - per_metre), x1 = std::max(x1, p->x + per_metre);
      y0 = std::min(y0, p->y - kHeight * per_metre), y1 = std::max(y1, p->y + per_metre);
    }
  }
  const cv::Rect whole(0, 0, picture.width, picture.height);
  // Part of the zone has no place on the picture (behind the camera): the boat may be
  // anywhere below the part that has one.
  if (unseen) {
    if (!std::isfinite(y0)) return whole;
    x0 = 0, x1 = picture.width, y1 = picture.height;
  }
  const cv::Rect zone(cv::Point(static_cast<int>(std::floor(std::max(x0, -1.0))),
                                static_cast<int>(std::floor(std::max(y0, -1.0)))),
                      cv::Point(static_cast<int>(std::ceil(std::min(x1, picture.width + 1.0))),
                                static_cast<int>(std::ceil(std::min(y1, picture.height + 1.0)))));
  return zone & whole;
}

CameraSway::CameraSway(cv::Mat reference_grey, std::vector<cv::Rect> patches, PictureFrame frame,
                       SwayLimits limits)
    : reference_(std::move(reference_grey)),
      patches_(std::move(patches)),
      frame_(frame),
      limits_(limits) {
  for (const cv::Rect& area : patches_) {
    cv::Mat t;
    reference_(area).convertTo(t, CV_32F);
    templates_.push_back(t);
    registrations_.emplace_back(t);
  }
}

SwayEstimate CameraSway::estimate(const cv::Mat& grey, std::optional<CameraShift> near,
                                  const cv::Rect& keep_out) const {
  if (grey.size() != reference_.size() || grey.type() != CV_8UC1) {
    SwayEstimate refused;
    refused.reason = "the frame is not the size of the set-up frame";
    return refused;
  }
  return estimate_regions(
      [&grey](const cv::Rect& r) {
        cv::Mat region;
        grey(r).convertTo(region, CV_32F);
        return region;
      },
      near, keep_out);
}

SwayEstimate CameraSway::estimate(const PixelBuffer& frame, std::optional<CameraShift> near,
                                  const cv::Rect& keep_out) const {
  if (frame.width != reference_.cols || frame.height != reference_.rows) {
    SwayEstimate refused;
    refused.reason = "the frame is not the size of the set-up frame";
    return refused;
  }
  // Only the regions round the patches are turned grey.
  const int bytes = frame.layout == PixelLayout::Bgrx32  ? 4
                    : frame.layout == PixelLayout::Rgb24 ? 3
                                                         : 1;
  // Luma with the Rec. 601 weights, in plain loops: a region is too small for OpenCV's
  // threads to pay.
  const int red = frame.layout == PixelLayout::Rgb24 ? 0 : 2;
  const int blue = frame.layout == PixelLayout::Rgb24 ? 2 : 0;
  return estimate_regions(
      [&frame, bytes, red, blue](const cv::Rect& r) {
        cv::Mat region(r.size(), CV_32F);
        for (int y = 0; y < r.height; ++y) {
          const unsigned char* p = frame.data + (r.y + y) * frame.stride + r.x * bytes;
          float* out = region.ptr<float>(y);
          for (int x = 0; x < r.width; ++x, p += bytes) {
            out[x] = bytes == 1 ? p[0] : 0.299f * p[red] + 0.587f * p[1] + 0.114f * p[blue];
          }
        }
        return region;
      },
      near, keep_out);
}

SwayEstimate CameraSway::estimate_regions(const std::function<cv::Mat(const cv::Rect&)>& region,
                                          std::optional<CameraShift> near,
                                          const cv::Rect& keep_out) const {
  SwayEstimate result;
  const cv::Rect picture(0, 0, reference_.cols, reference_.rows);
  const int margin = static_cast<int>(std::ceil(limits_.largest_shift)) + 3;
  std::vector<PatchShift> shifts;
  std::vector<cv::Point2d> far_guesses;  // patches that seem to have moved beyond the limit
  bool too_large = false;

  struct Search {
    cv::Rect area;
    cv::Mat input;       // the frame round the patch
    cv::Point2d offset;  // of the patch in input
    double least;        // similarity for the patch to count
  };
  std::vector<Search> searches;
  for (std::size_t i = 0; i < patches_.size(); ++i) {
    const cv::Rect& area = patches_[i];
    const cv::Rect around = cv::Rect(area.x - margin, area.y - margin, area.width + 2 * margin,
                                     area.height + 2 * margin) &
                            picture;
    // A patch the boat may cross counts only where it looks as on the set-up frame: the
    // boat or its spray over part of it can look alike enough elsewhere, a few pixels off.
    const double least = (around & keep_out).area() > 0 ? limits_.least_similarity_near_boat
                                                        : limits_.least_similarity;
    searches.push_back(
        {area, region(around), {double(area.x - around.x), double(area.y - around.y)}, least});
  }
  // A whole-pixel guess from the phase of a patch and the frame's same place.
  auto phase_guess = [&](std::size_t i) {
    const Search& s = searches[i];
    cv::Mat same =
        s.input(cv::Rect(cv::Point(int(s.offset.x), int(s.offset.y)), s.area.size())).clone();
    cv::Mat window;
    cv::createHanningWindow(window, s.area.size(), CV_32F);
    // The phase correlation of OpenCV 4.6 multiplies its inputs by the window in place: it
    // gets copies.
    return cv::phaseCorrelate(templates_[i].clone(), same, window);
  };
  // The fine fit from a guess; the similarity of the patch and the frame there.
  auto fine = [&](std::size_t i, cv::Point2d guess, cv::Point2d& shift, bool coarse) {
    const PatchRegistration::Result r =
        registrations_[i].find(searches[i].input, searches[i].offset, guess, coarse);
    shift = r.shift;
    return r.similarity;
  };
  // The fine fit reaches a few pixels from no move at all; a patch it misses gets a guess
  // from the phase of the two pictures.
  auto start = [&](std::size_t i) {
    if (!near) return cv::Point2d(0, 0);
    const cv::Rect& a = searches[i].area;
    const PicturePoint2 c{a.x + a.width / 2.0, a.y + a.height / 2.0};
    const PicturePoint2 moved = near->apply(frame_, c);
    return cv::Point2d(moved.x - c.x, moved.y - c.y);
  };
  for (std::size_t i = 0; i < searches.size(); ++i) {
    cv::Point2d shift;
    double similarity = fine(i, start(i), shift, !near);
    if (!(similarity >= searches[i].least) && near) {
      similarity = fine(i, start(i), shift, true);
    }
    if (!(similarity >= searches[i].least)) {
      // This patch's own guess, when the common one led nowhere.
      const cv::Point2d own = phase_guess(i);
      if (std::hypot(own.x, own.y) > limits_.largest_shift + 1) {
        far_guesses.push_back(own);
        continue;
      }
      similarity = fine(i, own, shift, true);
    }
    if (!(similarity >= searches[i].least)) continue;
    if (std::hypot(shift.x, shift.y) > limits_.largest_shift) too_large = true;
    shifts.push_back({{searches[i].area.x + searches[i].area.width / 2.0,
                       searches[i].area.y + searches[i].area.height / 2.0},
                      shift});
  }

  // One shift and roll about the picture's centre, linear in the roll for a small one:
  // a patch at normalised (nx, ny) moves by (dx - roll ny ux, dy + roll nx uy).
  auto fit = [&](const std::vector<PatchShift>& used, cv::Mat& solution, cv::Mat& normal) {
    const int rows = static_cast<int>(used.size()) * 2;
    cv::Mat a(rows, 3, CV_64F, cv::Scalar(0)), b(rows, 1, CV_64F);
    for (std::size_t k = 0; k < used.size(); ++k) {
      const PicturePoint2 n = frame_.to_normal({used[k].centre.x, used[k].centre.y});
      const int r = static_cast<int>(k) * 2;
      a.at<double>(r, 0) = 1;
      a.at<double>(r, 2) = -n.y * frame_.unit_x;
      b.at<double>(r) = used[k].shift.x;
      a.at<double>(r + 1, 1) = 1;
      a.at<double>(r + 1, 2) = n.x * frame_.unit_y;
      b.at<double>(r + 1) = used[k].shift.y;
    }
    normal = a.t() * a;
    if (!cv::solve(a, b, solution, cv::DECOMP_SVD)) return std::vector<double>{};
    cv::Mat residual = a * solution - b;
    std::vector<double> misfit;
    for (std::size_t k = 0; k < used.size(); ++k) {
      misfit.push_back(std::hypot(residual.at<double>(static_cast<int>(2 * k)),
                                  residual.at<double>(static_cast<int>(2 * k + 1))));
    }
    return misfit;
  };

  const std::size_t fewest = static_cast<std::size_t>(std::max(limits_.fewest_patches, 2));
  // Far guesses say the camera moved too far only when enough of them agree: a patch that
  // matches nothing guesses anywhere.
  for (const cv::Point2d& g : far_guesses) {
    const auto agreeing = std::count_if(
        far_guesses.begin(), far_guesses.end(),
        [&](const cv::Point2d& h) { return std::hypot(g.x - h.x, g.y - h.y) <= 1.0; });
    if (static_cast<std::size_t>(agreeing) >= fewest) too_large = true;
  }
  cv::Mat solution, normal;
  std::vector<double> misfit;
  while (shifts.size() >= fewest) {
    misfit = fit(shifts, solution, normal);
    if (misfit.empty()) break;
    // A patch that disagrees by more than a few hundredths of the others is dropped, worst
    // first, while enough remain.
    const auto worst = std::max_element(misfit.begin(), misfit.end());
    if (*worst <= 0.1 || shifts.size() == fewest) break;
    shifts.erase(shifts.begin() + (worst - misfit.begin()));
  }
  result.patches_used = static_cast<int>(shifts.size());
  if (shifts.size() < fewest || misfit.empty()) {
    result.status =
        too_large ? SwayEstimate::Status::TooLarge : SwayEstimate::Status::NotMeasurable;
    result.reason = too_large
                        ? "the camera moved more than the measurement allows"
                        : "too few still parts of the picture could be matched to the set-up frame";
    return result;
  }
  result.shift = {solution.at<double>(0), solution.at<double>(1), solution.at<double>(2)};
  double sum = 0;
  for (double m : misfit) sum += m * m;
  const double dof = 2.0 * static_cast<double>(shifts.size()) - 3.0;
  // A registration is never better than about a hundredth of a pixel.
  const double variance = std::max(sum / std::max(dof, 1.0), 0.015 * 0.015);
  const cv::Mat covariance = normal.inv(cv::DECOMP_SVD) * variance;
  result.error = std::sqrt(covariance.at<double>(0, 0) + covariance.at<double>(1, 1));
  result.roll_error = std::sqrt(covariance.at<double>(2, 2));
  if (std::hypot(result.shift.dx, result.shift.dy) > limits_.largest_shift) {
    result.status = SwayEstimate::Status::TooLarge;
    result.reason = "the camera moved more than the measurement allows";
  } else if (!(result.error <= limits_.largest_error)) {
    result.status = SwayEstimate::Status::NotMeasurable;
    result.reason = "the still parts of the picture do not agree on the camera's move";
  } else {
    result.status = SwayEstimate::Status::Measured;
  }
  return result;
}

}  // namespace pathvane::vision
