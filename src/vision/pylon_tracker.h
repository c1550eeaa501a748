#pragma once
// Finds the boat's pylon on a frame from what it looked like on the frames the official
// confirmed. Each confirmed frame gives a template: the picture round the point the
// official placed, cut once and kept as it was (never blended, never re-cut from a
// suggestion, so the tracker cannot drift). On a new frame the template nearest in size is
// scaled by the mapping's local scale, matched coarsely in a band round the predicted
// position (both pictures with their smooth shading taken out, so the water behind the
// pylon does not hold the match back), and the match refined to a fraction of a pixel by
// aligning the template as cut, stretched by the exact scale, on the frame's own picture
// (Gauss-Newton on the brightness, the frame interpolated). A match that is weak, or that
// the refinement walks away from, or a frame whose scale is too far from every confirmed
// frame's, is "not found": spray over the pylon, another boat, a jump in the picture are
// flagged, never accepted.
#include <deque>
#include <opencv2/core.hpp>

namespace pathvane::vision {

struct PylonTrackerOptions {
  int half_width = 10;             // the template's half size round the point, pixels
  int half_height = 14;
  double band = 24;                // pixels either side of the predicted point searched
  double least_confidence = 0.9;   // the refined match's correlation for a suggestion
  double least_coarse = 0.6;       // the whole-pixel match's correlation worth refining
  double largest_refinement = 1.5; // pixels the fine alignment may move from the coarse peak
  double largest_scale_change = 0.1;  // the frame's scale against the nearest confirmed
                                     // frame's, as a logarithm: past it, not found
  std::size_t templates = 8;       // confirmed frames kept, the latest
  double detail = 2.0;             // pixels: what is smoother than this (the water's swell,
                                   // light falling off) is taken out of both pictures
  bool refine = true;              // false: the coarse match's whole pixel alone
  std::size_t candidates = 3;      // the strongest whole-pixel peaks aligned finely
};

struct PylonSuggestion {
  enum class Status { Found, NotFound };
  Status status = Status::NotFound;
  cv::Point2d point;       // video pixels, continuous (pixel i covers [i, i + 1))
  double confidence = 0;   // the correlation of the template there, 1 for the same picture
  int generation = 0;      // of the template it came from
  bool found() const { return status == Status::Found; }
};

class PylonTracker {
 public:
  explicit PylonTracker(PylonTrackerOptions options = {});

  // The official confirmed the pylon at point on this frame (8-bit grey), where the
  // calibration's local scale is scale (any unit per metre, the same on every call).
  // Generation 0: the official placed it by hand; a suggestion confirmed as it stood is one
  // more than the template it came from. A frame is matched against the template of the
  // lowest generation near enough in size, so the errors of confirmed suggestions do not
  // pile up frame after frame, and the hand-placed templates are kept first.
  void confirm(const cv::Mat& grey, cv::Point2d point, double scale, int generation = 0);
  bool has_template() const { return !templates_.empty(); }

  // The pylon on a frame (8-bit grey) near the predicted point, where the local scale is
  // scale. Not found when there is no template yet. With across_band at 0 or more, the
  // pylon is looked for no farther than that many pixels across from the predicted point.
  PylonSuggestion suggest(const cv::Mat& grey, cv::Point2d predicted, double scale,
                          double across_band = -1) const;

 private:
  struct Template {
    cv::Mat picture;     // 32-bit grey, as cut
    cv::Point2d anchor;  // the confirmed point in it
    double scale = 1;
    int generation = 0;
  };
  const Template& nearest(double scale) const;

  PylonTrackerOptions options_;
  std::deque<Template> templates_;
};

}  // namespace pathvane::vision
