/*
 * Snaps a click to a buoy by running the buoy finder on one search centred at the click, with the
 * snap's reach as the finder's least window; no buoy found, or one too far, gives nothing.
 */
#include "vision/buoy_snap.h"

#include <cmath>

#include "vision/buoy_finder.h"

namespace pathvane::vision {

std::optional<cv::Point2d> snap_to_buoy(const cv::Mat& warmth, cv::Point2d click,
                                        SnapOptions options) {
  BuoyFinderOptions finder;
  finder.least_window = options.reach;
  finder.least_contrast = options.least_contrast;
  const std::vector<FoundBuoy> found =
      find_buoys(warmth, {{click, options.radius_x, options.radius_y}}, finder);
  if (found.empty() || !found[0].found()) return std::nullopt;
  const cv::Point2d centre = found[0].centre;
  // The finder's window reaches max(reach, 4 × larger radius), 8 pixels with the defaults, so it
  // can return a centre beyond the 6-pixel reach; this check holds the snap to reach.
  if (std::hypot(centre.x - click.x, centre.y - click.y) > options.reach) return std::nullopt;
  return centre;
}

}  // namespace pathvane::vision
