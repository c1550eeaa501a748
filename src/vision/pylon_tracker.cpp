#include "vision/pylon_tracker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <opencv2/imgproc.hpp>


namespace pathvane::vision {

namespace {

// The part of a grey picture inside box, as 32-bit floats less their smooth shading (a
// Gaussian of the given width); the box may reach past the picture by no more than the
// smoothing's reach, which the caller keeps clear of the edge.
cv::Mat detail_of(const cv::Mat& grey, const cv::Rect& box, double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  const cv::Rect wide = cv::Rect(box.x - reach, box.y - reach, box.width + 2 * reach,
                                 box.height + 2 * reach) &
                        cv::Rect(0, 0, grey.cols, grey.rows);
  cv::Mat picture;
  grey(wide).convertTo(picture, CV_32F);
  if (sigma > 0) {
    cv::Mat smooth;
    cv::GaussianBlur(picture, smooth, cv::Size(2 * reach + 1, 2 * reach + 1), sigma, sigma,
                     cv::BORDER_REFLECT);
    picture -= smooth;
  }
  return picture(box - wide.tl()).clone();
}


// The frame's value at a continuous point (pixel i covers [i, i + 1), its value at i + 0.5),
// bilinear; false outside.
bool sample(const cv::Mat& m, double x, double y, float& value) {
  x -= 0.5, y -= 0.5;
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  if (ix < 0 || iy < 0 || ix + 1 >= m.cols || iy + 1 >= m.rows) return false;
  const float u = static_cast<float>(x - fx), v = static_cast<float>(y - fy);
  const float* a = m.ptr<float>(iy) + ix;
  const float* b = m.ptr<float>(iy + 1) + ix;
  value = (1 - v) * ((1 - u) * a[0] + u * a[1]) + v * ((1 - u) * b[0] + u * b[1]);
  return true;
}

struct Alignment {
  cv::Point2d point;  // where the template's anchor stands on the picture
  double similarity = 0;
  bool ok = false;
};

// The template as cut aligned on the picture at a given size by Gauss-Newton on the
// brightness, solving for where its anchor stands and the brightness's gain and offset at
// once: template pixel q stands at point + scale (q - anchor) on the picture, which is
// interpolated. The template is never resampled, so its size is not rounded to whole
// pixels. (Letting the size float too was tried: on a whole pass the boat's own change of
// look from one frame to the next drags it, and the place with it.)
Alignment align(const cv::Mat& picture, const cv::Mat& tpl, cv::Point2d anchor,
                cv::Point2d point, double scale) {
  Alignment out;
  cv::Mat gx, gy;
  cv::Sobel(picture, gx, CV_32F, 1, 0, 1, 0.5, 0, cv::BORDER_REPLICATE);
  cv::Sobel(picture, gy, CV_32F, 0, 1, 1, 0.5, 0, cv::BORDER_REPLICATE);
  double gain = 1, offset = 0;
  for (int iteration = 0; iteration < 30; ++iteration) {
    cv::Matx44d a = cv::Matx44d::zeros();
    cv::Vec4d b(0, 0, 0, 0);
    for (int y = 0; y < tpl.rows; ++y) {
      const float* t = tpl.ptr<float>(y);
      const double py = point.y + scale * (y + 0.5 - anchor.y);
      for (int x = 0; x < tpl.cols; ++x) {
        const double px = point.x + scale * (x + 0.5 - anchor.x);
        float f = 0, fx = 0, fy = 0;
        if (!sample(picture, px, py, f) || !sample(gx, px, py, fx) || !sample(gy, px, py, fy)) {
          return out;
        }
        const cv::Vec4d j(fx, fy, -t[x], -1.0);
        const double r = f - gain * t[x] - offset;
        for (int i = 0; i < 4; ++i) {
          b[i] -= j[i] * r;
          for (int k = i; k < 4; ++k) a(i, k) += j[i] * j[k];
        }
      }
    }
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < i; ++k) a(i, k) = a(k, i);
    }
    cv::Vec4d step;
    if (!cv::solve(a, b, step, cv::DECOMP_CHOLESKY)) return out;
    point.x += step[0];
    point.y += step[1];
    gain += step[2];
    offset += step[3];
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return out;
    if (std::hypot(step[0], step[1]) < 1e-3) break;
  }
  // The normalised correlation of the template with the picture seen through the alignment.
  double n = 0, s = 0, ss = 0, st = 0, sum_t = 0, tt = 0;
  for (int y = 0; y < tpl.rows; ++y) {
    const float* t = tpl.ptr<float>(y);
    for (int x = 0; x < tpl.cols; ++x) {
      float f = 0;
      if (!sample(picture, point.x + scale * (x + 0.5 - anchor.x),
                  point.y + scale * (y + 0.5 - anchor.y), f)) {
        return out;
      }
      n += 1, s += f, ss += f * f, st += f * t[x], sum_t += t[x], tt += t[x] * t[x];
    }
  }
  const double norm = std::sqrt(std::max(0.0, (ss - s * s / n) * (tt - sum_t * sum_t / n)));
  out.similarity = norm > 0 ? (st - s * sum_t / n) / norm : 0;
  out.point = point;
  out.ok = true;
  return out;
}

// The highest local peaks of a score map, at least least high and spaced apart, best first.
std::vector<cv::Point> strongest_peaks(const cv::Mat& score, std::size_t most, double least,
                                       int apart) {
  std::vector<cv::Point> peaks;
  cv::Mat left = score.clone();
  while (peaks.size() < most) {
    double peak = 0;
    cv::Point at;
    cv::minMaxLoc(left, nullptr, &peak, nullptr, &at);
    if (!std::isfinite(peak) || !(peak >= least)) break;
    peaks.push_back(at);
    cv::rectangle(left, cv::Rect(at.x - apart, at.y - apart, 2 * apart + 1, 2 * apart + 1),
                  cv::Scalar(-2), cv::FILLED);
  }
  return peaks;
}

}  // namespace

PylonTracker::PylonTracker(PylonTrackerOptions options) : options_(options) {}

void PylonTracker::confirm(const cv::Mat& grey, cv::Point2d point, double scale,
                           int generation) {
  const int x0 = static_cast<int>(std::floor(point.x)) - options_.half_width;
  const int y0 = static_cast<int>(std::floor(point.y)) - options_.half_height;
  const cv::Rect box(x0, y0, 2 * options_.half_width + 1, 2 * options_.half_height + 1);
  if (grey.empty() || !(scale > 0) || (box & cv::Rect(0, 0, grey.cols, grey.rows)) != box) return;
  Template t;
  t.picture = detail_of(grey, box, options_.detail);
  t.anchor = point - cv::Point2d(x0, y0);
  t.scale = scale;
  t.generation = std::max(0, generation);
  templates_.push_back(std::move(t));
  while (templates_.size() > options_.templates) {
    // The oldest of the latest generation goes first.
    auto drop = templates_.begin();
    for (auto it = templates_.begin(); it != templates_.end(); ++it) {
      if (it->generation > drop->generation) drop = it;
    }
    templates_.erase(drop);
  }
}

const PylonTracker::Template& PylonTracker::nearest(double scale) const {
  auto distance = [&](const Template& t) { return std::abs(std::log(t.scale / scale)); };
  const Template* best = &templates_.back();
  for (auto it = templates_.rbegin(); it != templates_.rend(); ++it) {
    const bool near = distance(*it) <= options_.largest_scale_change;
    const bool best_near = distance(*best) <= options_.largest_scale_change;
    if (near && best_near) {
      if (it->generation < best->generation ||
          (it->generation == best->generation && distance(*it) < distance(*best) - 1e-9)) {
        best = &*it;
      }
    } else if (near || distance(*it) < distance(*best) - 1e-9) {
      if (near || !best_near) best = &*it;
    }
  }
  return *best;
}

PylonSuggestion PylonTracker::suggest(const cv::Mat& grey, cv::Point2d predicted,
                                      double scale, double across_band) const {
  PylonSuggestion out;
  if (templates_.empty() || grey.empty() || !(scale > 0)) return out;
  const Template& t = nearest(scale);
  // Farther in size from every confirmed frame than this, the boat's look has changed too
  // much for its place to be trusted: the official is asked again.
  if (std::abs(std::log(scale / t.scale)) > options_.largest_scale_change) return out;

  // For the coarse match, the template resized to the frame's scale (whole pixels are enough
  // there); the point in it scales about the picture's corner.
  cv::Mat picture = t.picture;
  cv::Point2d anchor = t.anchor;
  const double ratio = scale / t.scale;
  if (std::abs(ratio - 1) > 0.01) {
    const cv::Size size(std::max(5, static_cast<int>(std::lround(t.picture.cols * ratio))),
                        std::max(5, static_cast<int>(std::lround(t.picture.rows * ratio))));
    cv::resize(t.picture, picture, size, 0, 0, ratio < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    anchor = {t.anchor.x * size.width / t.picture.cols, t.anchor.y * size.height / t.picture.rows};
  }

  // The band round the prediction where the template's corner may stand, with a margin of
  // two pixels for the refinement; across, as wide as the band across asks when it is given.
  const int band = static_cast<int>(std::ceil(options_.band));
  const int band_x = across_band >= 0 ? static_cast<int>(std::ceil(across_band)) + 1 : band;
  const int cx = static_cast<int>(std::floor(predicted.x - anchor.x));
  const int cy = static_cast<int>(std::floor(predicted.y - anchor.y));
  const cv::Rect wanted(cx - band_x - 2, cy - band - 2, picture.cols + 2 * band_x + 4,
                        picture.rows + 2 * band + 4);
  const cv::Rect area = wanted & cv::Rect(0, 0, grey.cols, grey.rows);
  if (area.width < picture.cols + 4 || area.height < picture.rows + 4) return out;
  const cv::Mat region = detail_of(grey, area, options_.detail);

  // Coarse: normalised correlation over the band, inside the margin.
  cv::Mat inner = region(cv::Rect(2, 2, region.cols - 4, region.rows - 4));
  cv::Mat score;
  cv::matchTemplate(inner, picture, score, cv::TM_CCOEFF_NORMED);
  // The template's corner may stand no farther across from the prediction than the band
  // across allows: the boat cannot have moved sideways farther since it was last placed.
  if (across_band >= 0) {
    const double centre = predicted.x - anchor.x - (area.x + 2);
    for (int x = 0; x < score.cols; ++x) {
      if (std::abs(x - centre) > across_band) score.col(x).setTo(-1);
    }
  }
  const std::vector<cv::Point> peaks =
      strongest_peaks(score, options_.candidates, options_.least_coarse,
                      std::max(2, picture.cols / 2));
  if (peaks.empty()) {
    double peak = 0;
    cv::minMaxLoc(score, nullptr, &peak);
    out.confidence = std::isfinite(peak) ? std::max(0.0, peak) : 0;
    return out;
  }

  if (!options_.refine) {
    const cv::Point2d corner(peaks.front().x + 2, peaks.front().y + 2);
    out.confidence = score.at<float>(peaks.front());
    out.generation = t.generation;
    out.point = cv::Point2d(area.x, area.y) + corner + anchor;
    out.status = PylonSuggestion::Status::Found;
    return out;
  }
  // Fine: the template as cut aligned on the frame's picture round each strong peak, at the
  // frame's scale exactly; the best aligned one is the pylon. A whole-pixel peak can be
  // higher on a look-alike beside the pylon than on the pylon itself, so more than one is
  // aligned.
  bool any = false;
  Alignment best;
  for (const cv::Point& at : peaks) {
    const cv::Point2d start = cv::Point2d(at.x + 2, at.y + 2) + anchor;
    const Alignment r = align(region, t.picture, t.anchor, start, ratio);
    if (!r.ok || !std::isfinite(r.similarity) ||
        std::hypot(r.point.x - start.x, r.point.y - start.y) > options_.largest_refinement) {
      continue;
    }
    if (!any || r.similarity > best.similarity) best = r;
    any = true;
  }
  if (!any) {
    out.confidence = score.at<float>(peaks.front());
    return out;
  }
  out.confidence = best.similarity;
  out.generation = t.generation;
  if (!(best.similarity >= options_.least_confidence)) return out;
  out.point = cv::Point2d(area.x, area.y) + best.point;
  out.status = PylonSuggestion::Status::Found;
  return out;
}

}  // namespace pathvane::vision
