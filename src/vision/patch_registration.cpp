#include "vision/patch_registration.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

namespace pathvane::vision {
namespace {

// Halves a picture by the mean of each 2 x 2 block (an odd last row or column is dropped):
// the same for the patch and the frame, so both levels see alike.
cv::Mat halved(const cv::Mat& picture) {
  cv::Mat out(picture.rows / 2, picture.cols / 2, CV_32F);
  for (int y = 0; y < out.rows; ++y) {
    const float* a = picture.ptr<float>(2 * y);
    const float* b = picture.ptr<float>(2 * y + 1);
    float* o = out.ptr<float>(y);
    for (int x = 0; x < out.cols; ++x) {
      o[x] = 0.25f * (a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1]);
    }
  }
  return out;
}

// Sums over the patch of the frame seen through a shift: the frame's value s at every
// patch pixel (bilinear: the shift is the same for all, so are the weights).
struct Sums {
  double s = 0, ss = 0, gs_x = 0, gs_y = 0, ps = 0;
  bool inside = false;
};

}  // namespace

PatchRegistration::Level PatchRegistration::level_of(const cv::Mat& patch) {
  Level level;
  level.patch = patch - cv::mean(patch)[0];
  level.gx = cv::Mat(patch.size(), CV_32F, cv::Scalar(0));
  level.gy = cv::Mat(patch.size(), CV_32F, cv::Scalar(0));
  // Central differences inside; the border pixels carry no gradient.
  for (int y = 1; y + 1 < patch.rows; ++y) {
    for (int x = 1; x + 1 < patch.cols; ++x) {
      level.gx.at<float>(y, x) = 0.5f * (patch.at<float>(y, x + 1) - patch.at<float>(y, x - 1));
      level.gy.at<float>(y, x) = 0.5f * (patch.at<float>(y + 1, x) - patch.at<float>(y - 1, x));
    }
  }
  const double xx = level.gx.dot(level.gx), yy = level.gy.dot(level.gy),
               xy = level.gx.dot(level.gy);
  const double det = xx * yy - xy * xy;
  level.inverse_hessian =
      det > 1e-9 ? cv::Matx22d(yy / det, -xy / det, -xy / det, xx / det) : cv::Matx22d(0, 0, 0, 0);
  level.sum_gx = cv::sum(level.gx)[0];
  level.sum_gy = cv::sum(level.gy)[0];
  level.gx_patch = level.gx.dot(level.patch);
  level.gy_patch = level.gy.dot(level.patch);
  level.patch_patch = level.patch.dot(level.patch);
  return level;
}

PatchRegistration::PatchRegistration(const cv::Mat& patch) {
  levels_[0] = level_of(patch);
  levels_[1] = level_of(halved(patch));
}

namespace {

Sums sums_at(const cv::Mat& patch, const cv::Mat& gx, const cv::Mat& gy, const cv::Mat& input,
             cv::Point2d at) {
  Sums sums;
  const double fx = std::floor(at.x), fy = std::floor(at.y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  if (ix < 0 || iy < 0 || ix + patch.cols + 1 > input.cols || iy + patch.rows + 1 > input.rows) {
    return sums;
  }
  const float u = static_cast<float>(at.x - fx), v = static_cast<float>(at.y - fy);
  const float w00 = (1 - u) * (1 - v), w01 = u * (1 - v), w10 = (1 - u) * v, w11 = u * v;
  for (int y = 0; y < patch.rows; ++y) {
    const float* a = input.ptr<float>(iy + y) + ix;
    const float* b = input.ptr<float>(iy + y + 1) + ix;
    const float* p = patch.ptr<float>(y);
    const float* hx = gx.ptr<float>(y);
    const float* hy = gy.ptr<float>(y);
    float s = 0, ss = 0, gsx = 0, gsy = 0, ps = 0;
    for (int x = 0; x < patch.cols; ++x) {
      const float value = w00 * a[x] + w01 * a[x + 1] + w10 * b[x] + w11 * b[x + 1];
      s += value;
      ss += value * value;
      gsx += hx[x] * value;
      gsy += hy[x] * value;
      ps += p[x] * value;
    }
    sums.s += s, sums.ss += ss, sums.gs_x += gsx, sums.gs_y += gsy, sums.ps += ps;
  }
  sums.inside = true;
  return sums;
}

}  // namespace

bool PatchRegistration::refine(const Level& level, const cv::Mat& input, cv::Point2d offset,
                               cv::Point2d& shift) {
  const double n = static_cast<double>(level.patch.total());
  for (int iteration = 0; iteration < 20; ++iteration) {
    const Sums sums = sums_at(level.patch, level.gx, level.gy, input, offset + shift);
    if (!sums.inside) return false;
    // The error is the frame there, its mean removed, less the patch.
    const double mean = sums.s / n;
    const cv::Vec2d b(sums.gs_x - mean * level.sum_gx - level.gx_patch,
                      sums.gs_y - mean * level.sum_gy - level.gy_patch);
    const cv::Vec2d step = level.inverse_hessian * b;
    if (!std::isfinite(step[0]) || !std::isfinite(step[1])) return false;
    // frame(shift + d) ~ frame(shift) + grad d: the step that cancels the error.
    shift.x -= step[0];
    shift.y -= step[1];
    if (std::hypot(step[0], step[1]) < 2e-3) break;
  }
  return true;
}

PatchRegistration::Result PatchRegistration::find(const cv::Mat& input, cv::Point2d offset,
                                                  cv::Point2d guess, bool coarse) const {
  Result result;
  cv::Point2d shift = guess;
  if (coarse) {
    shift *= 0.5;
    if (!refine(levels_[1], halved(input), offset * 0.5, shift)) return result;
    shift *= 2;
  }
  if (!refine(levels_[0], input, offset, shift)) return result;
  const Level& full = levels_[0];
  const Sums sums = sums_at(full.patch, full.gx, full.gy, input, offset + shift);
  if (!sums.inside) return result;
  const double n = static_cast<double>(full.patch.total());
  const double variance = sums.ss - sums.s * sums.s / n;  // of the frame there, times n
  const double norm = std::sqrt(std::max(0.0, variance) * full.patch_patch);
  result.shift = shift;
  // The patch has its mean removed: its products with the frame need no mean.
  result.similarity = norm > 0 ? sums.ps / norm : 0;
  return result;
}

}  // namespace pathvane::vision
