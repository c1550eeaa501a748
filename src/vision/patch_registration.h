#pragma once
// One still patch of the set-up frame found again on a measured frame to a fraction of a
// pixel: Gauss-Newton on the brightness (Lucas and Kanade, with the patch's own gradients
// computed once), first on the pictures halved, then at full size. Plain loops: a patch is
// too small for OpenCV's threads to pay. The patch's mean
// brightness is left out, so a cloud's shadow does not move it.
#include <opencv2/core.hpp>

namespace pathvane::vision {

class PatchRegistration {
 public:
  // The patch as 32-bit grey.
  explicit PatchRegistration(const cv::Mat& patch);

  struct Result {
    cv::Point2d shift;      // where the patch's content stands on the frame, less where it stood
    double similarity = 0;  // normalised correlation there, 1 for the same picture
  };
  // input: the frame round the patch (32-bit grey); offset: the patch's place in input on the
  // set-up frame; guess: a first shift. A guess known to be within a pixel may skip the
  // halved pictures (coarse false).
  Result find(const cv::Mat& input, cv::Point2d offset, cv::Point2d guess,
              bool coarse = true) const;

  const cv::Mat& patch() const { return levels_[0].patch; }

 private:
  struct Level {
    cv::Mat patch;   // mean removed
    cv::Mat gx, gy;  // its gradients
    cv::Matx22d inverse_hessian;
    double sum_gx = 0, sum_gy = 0, gx_patch = 0, gy_patch = 0, patch_patch = 0;
  };
  static Level level_of(const cv::Mat& patch);
  static bool refine(const Level& level, const cv::Mat& input, cv::Point2d offset,
                     cv::Point2d& shift);
  Level levels_[2];  // full size, halved
};

}  // namespace pathvane::vision
