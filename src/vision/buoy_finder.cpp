#include "vision/buoy_finder.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace pathvane::vision {
namespace {

// A buoy floats half under water: the dome seen above the water line has its centre of
// area this share of its height above the line.
constexpr double kDomeCentroid = 0.42;

struct Blob {
  cv::Point2d centre;  // weighted centre of the warm pixels, picture pixels
  double contrast = 0;
};

std::vector<Blob> blobs_in(const cv::Mat& warmth, const cv::Rect& window, double least_contrast) {
  const cv::Mat area = warmth(window);
  // The water round the buoy: the median of the window.
  std::vector<float> values(area.begin<float>(), area.end<float>());
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  const float water = values[values.size() / 2];
  cv::Mat excess = area - water;
  double peak = 0;
  cv::minMaxLoc(excess, nullptr, &peak);
  std::vector<Blob> blobs;
  if (peak < least_contrast) return blobs;
  cv::Mat mask = excess > std::max(least_contrast / 2, 0.3 * peak);
  cv::Mat labels;
  const int count = cv::connectedComponents(mask, labels, 8, CV_32S);
  for (int l = 1; l < count; ++l) {
    // The blob and a pixel round it, every pixel weighted by its warmth above the water:
    // the edge pixels a buoy covers in part count for their part.
    cv::Mat blob = labels == l, grown;
    double top = 0;
    cv::minMaxLoc(excess, nullptr, &top, nullptr, nullptr, blob);
    if (top < least_contrast) continue;
    cv::dilate(blob, grown, cv::Mat::ones(3, 3, CV_8U));
    double sw = 0, sx = 0, sy = 0;
    for (int y = 0; y < area.rows; ++y) {
      for (int x = 0; x < area.cols; ++x) {
        if (!grown.at<unsigned char>(y, x)) continue;
        const double w = std::max(0.0f, excess.at<float>(y, x));
        sw += w;
        sx += w * (x + 0.5);
        sy += w * (y + 0.5);
      }
    }
    if (sw > 0) blobs.push_back({{window.x + sx / sw, window.y + sy / sw}, top});
  }
  return blobs;
}

double distance(cv::Point2d a, cv::Point2d b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

cv::Mat warmth_picture(const PixelBuffer& buffer) {
  if (buffer.data == nullptr || buffer.width < 1 || buffer.height < 1) return {};
  const int bytes = buffer.layout == PixelLayout::Bgrx32  ? 4
                    : buffer.layout == PixelLayout::Rgb24 ? 3
                                                          : 1;
  if (buffer.stride < static_cast<std::ptrdiff_t>(buffer.width) * bytes) return {};
  cv::Mat warmth(buffer.height, buffer.width, CV_32F, cv::Scalar(0));
  if (buffer.layout == PixelLayout::Grey8) return warmth;  // no colour: nothing is warm
  for (int y = 0; y < buffer.height; ++y) {
    const unsigned char* row = buffer.data + y * buffer.stride;
    float* out = warmth.ptr<float>(y);
    for (int x = 0; x < buffer.width; ++x) {
      const unsigned char* p = row + x * bytes;
      const int red = buffer.layout == PixelLayout::Rgb24 ? p[0] : p[2];
      const int blue = buffer.layout == PixelLayout::Rgb24 ? p[2] : p[0];
      out[x] = static_cast<float>(red - blue);
    }
  }
  return warmth;
}

std::vector<FoundBuoy> find_buoys(const cv::Mat& warmth, const std::vector<BuoySearch>& searches,
                                  BuoyFinderOptions options) {
  std::vector<FoundBuoy> found(searches.size());
  const cv::Rect picture(0, 0, warmth.cols, warmth.rows);
  for (std::size_t i = 0; i < searches.size(); ++i) {
    const BuoySearch& s = searches[i];
    FoundBuoy& result = found[i];
    if (!(s.predicted.x >= 0 && s.predicted.y >= 0 && s.predicted.x <= warmth.cols &&
          s.predicted.y <= warmth.rows)) {
      result.status = FoundBuoy::Status::OutOfPicture;
      continue;
    }
    const double reach = std::max(options.least_window, 4 * std::max(s.radius_x, s.radius_y));
    const cv::Rect window = cv::Rect(static_cast<int>(std::floor(s.predicted.x - reach)),
                                     static_cast<int>(std::floor(s.predicted.y - reach)),
                                     static_cast<int>(std::ceil(2 * reach)) + 1,
                                     static_cast<int>(std::ceil(2 * reach)) + 1) &
                            picture;
    if (window.width < 3 || window.height < 3) continue;
    std::vector<Blob> blobs = blobs_in(warmth, window, options.least_contrast);
    if (blobs.empty()) continue;
    for (Blob& b : blobs) b.centre.y += kDomeCentroid * s.radius_y;
    const Blob& nearest =
        *std::min_element(blobs.begin(), blobs.end(), [&](const Blob& a, const Blob& b) {
          return distance(a.centre, s.predicted) < distance(b.centre, s.predicted);
        });
    // A blob nearer another buoy's spot than this one's is that buoy.
    const double own = distance(nearest.centre, s.predicted);
    bool taken = false;
    for (std::size_t j = 0; j < searches.size(); ++j) {
      if (j != i && distance(nearest.centre, searches[j].predicted) < own) taken = true;
    }
    if (taken || own > reach) continue;
    result.status = FoundBuoy::Status::Found;
    result.centre = nearest.centre;
    result.contrast = nearest.contrast;
  }
  return found;
}

}  // namespace pathvane::vision
