#include "vision/pylon_tracker.h"

#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "vision/patch_registration.h"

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

}  // namespace

PylonTracker::PylonTracker(PylonTrackerOptions options) : options_(options) {}

void PylonTracker::confirm(const cv::Mat& grey, cv::Point2d point, double scale) {
  const int x0 = static_cast<int>(std::floor(point.x)) - options_.half_width;
  const int y0 = static_cast<int>(std::floor(point.y)) - options_.half_height;
  const cv::Rect box(x0, y0, 2 * options_.half_width + 1, 2 * options_.half_height + 1);
  if (grey.empty() || !(scale > 0) || (box & cv::Rect(0, 0, grey.cols, grey.rows)) != box) return;
  Template t;
  t.picture = detail_of(grey, box, options_.detail);
  t.anchor = point - cv::Point2d(x0, y0);
  t.scale = scale;
  templates_.push_back(std::move(t));
  while (templates_.size() > options_.templates) templates_.pop_front();
}

const PylonTracker::Template& PylonTracker::nearest(double scale) const {
  const Template* best = &templates_.back();
  for (auto it = templates_.rbegin(); it != templates_.rend(); ++it) {
    if (std::abs(std::log(it->scale / scale)) < std::abs(std::log(best->scale / scale)) - 1e-9) {
      best = &*it;
    }
  }
  return *best;
}

PylonSuggestion PylonTracker::suggest(const cv::Mat& grey, cv::Point2d predicted,
                                      double scale) const {
  PylonSuggestion out;
  if (templates_.empty() || grey.empty() || !(scale > 0)) return out;
  const Template& t = nearest(scale);

  // The template at the frame's scale; the point in it scales about the picture's corner.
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
  // two pixels for the refinement.
  const int band = static_cast<int>(std::ceil(options_.band));
  const int cx = static_cast<int>(std::floor(predicted.x - anchor.x));
  const int cy = static_cast<int>(std::floor(predicted.y - anchor.y));
  const cv::Rect wanted(cx - band - 2, cy - band - 2, picture.cols + 2 * band + 4,
                        picture.rows + 2 * band + 4);
  const cv::Rect area = wanted & cv::Rect(0, 0, grey.cols, grey.rows);
  if (area.width < picture.cols + 4 || area.height < picture.rows + 4) return out;
  const cv::Mat region = detail_of(grey, area, options_.detail);

  // Coarse: normalised correlation over the band, inside the margin.
  cv::Mat inner = region(cv::Rect(2, 2, region.cols - 4, region.rows - 4));
  cv::Mat score;
  cv::matchTemplate(inner, picture, score, cv::TM_CCOEFF_NORMED);
  double peak = 0;
  cv::Point at;
  cv::minMaxLoc(score, nullptr, &peak, nullptr, &at);
  out.confidence = std::isfinite(peak) ? peak : 0;
  if (!(peak >= options_.least_coarse)) return out;

  const cv::Point2d corner(at.x + 2, at.y + 2);
  if (!options_.refine) {
    out.point = cv::Point2d(area.x, area.y) + corner + anchor;
    out.status = PylonSuggestion::Status::Found;
    return out;
  }
  // Fine: the template aligned on the frame's picture round the peak.
  const PatchRegistration fine(picture);
  const PatchRegistration::Result r = fine.find(region, corner, {0, 0}, false);
  if (std::hypot(r.shift.x, r.shift.y) > options_.largest_refinement || !std::isfinite(r.similarity)) {
    return out;
  }
  out.confidence = r.similarity;
  if (!(r.similarity >= options_.least_confidence)) return out;
  out.point = cv::Point2d(area.x, area.y) + corner + r.shift + anchor;
  out.status = PylonSuggestion::Status::Found;
  return out;
}

}  // namespace pathvane::vision
