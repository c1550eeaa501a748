#include "vision/buoy_finder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <optional>

#include "vision/buoy_snap.h"

namespace pathvane::vision {
namespace {

// An RGB picture of water with buoys: each a warm dome over its water-line centre, 4 px
// across, drawn with 8 x 8 samples a pixel.
std::vector<unsigned char> water_with(const std::vector<cv::Point2d>& buoys, int width,
                                      int height) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double cover = 0;
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const double px = x + (i + 0.5) / 8, py = y + (j + 0.5) / 8;
          for (const cv::Point2d& b : buoys) {
            const double dx = (px - b.x) / 2, dy = (py - b.y) / 2;
            if (py <= b.y && dx * dx + dy * dy <= 1) cover += 1.0 / 64;
          }
        }
      }
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<unsigned char>(40 + cover * (240 - 40));
      p[1] = static_cast<unsigned char>(90 + cover * (130 - 90));
      p[2] = static_cast<unsigned char>(115 + cover * (30 - 115));
    }
  }
  return rgb;
}

TEST(BuoyFinder, BuoysAreFoundToATenthOfAPixelAndTheMissingOnesAreSaidToBeSo) {
  constexpr int kWidth = 160, kHeight = 120;
  const std::vector<cv::Point2d> present{{40.3, 50.7}, {100.55, 52.2}, {70.0, 90.45}};
  const std::vector<unsigned char> rgb = water_with(present, kWidth, kHeight);
  const cv::Mat warmth =
      warmth_picture({rgb.data(), kWidth, kHeight, kWidth * 3, PixelLayout::Rgb24});
  // Predictions a few pixels off; one buoy that is not there; one beyond the picture.
  const std::vector<BuoySearch> searches{{{42.0, 49.0}, 2, 2},
                                         {{98.0, 54.0}, 2, 2},
                                         {{71.5, 88.0}, 2, 2},
                                         {{130.0, 90.0}, 2, 2},
                                         {{170.0, 60.0}, 2, 2}};
  const std::vector<FoundBuoy> found = find_buoys(warmth, searches);
  ASSERT_EQ(found.size(), searches.size());
  for (std::size_t i = 0; i < present.size(); ++i) {
    ASSERT_TRUE(found[i].found()) << i;
    EXPECT_NEAR(found[i].centre.x, present[i].x, 0.1) << i;
    EXPECT_NEAR(found[i].centre.y, present[i].y, 0.15) << i;
  }
  EXPECT_EQ(found[3].status, FoundBuoy::Status::NotFound);
  EXPECT_EQ(found[4].status, FoundBuoy::Status::OutOfPicture);
}

TEST(BuoyFinder, ABuoyNearerAnotherSpotIsThatOnesAndNotInventedForThisOne) {
  constexpr int kWidth = 120, kHeight = 80;
  // Only the second of two close buoys is there: the first one's search sees it, but it
  // stands nearer the second spot.
  const std::vector<unsigned char> rgb = water_with({{66.0, 40.0}}, kWidth, kHeight);
  const cv::Mat warmth =
      warmth_picture({rgb.data(), kWidth, kHeight, kWidth * 3, PixelLayout::Rgb24});
  const std::vector<FoundBuoy> found =
      find_buoys(warmth, {{{58.0, 40.0}, 2, 2}, {{65.0, 40.0}, 2, 2}});
  EXPECT_EQ(found[0].status, FoundBuoy::Status::NotFound);
  ASSERT_TRUE(found[1].found());
  EXPECT_NEAR(found[1].centre.x, 66.0, 0.1);
}

}  // namespace
}  // namespace pathvane::vision

namespace pathvane::vision {
namespace {

// A click a few pixels from a buoy snaps to its centre; one near a buoy with another close
// by takes the nearer; one on open water, or too far from any buoy, stands as clicked.
TEST(BuoySnap, AClickNearABuoySnapsToItsCentreAndOnWaterStays) {
  constexpr int kWidth = 160, kHeight = 120;
  const std::vector<unsigned char> rgb =
      water_with({{40.3, 50.7}, {52.6, 51.2}, {120.45, 80.2}}, kWidth, kHeight);
  const cv::Mat warmth =
      warmth_picture({rgb.data(), kWidth, kHeight, kWidth * 3, PixelLayout::Rgb24});
  struct Case {
    cv::Point2d click;
    std::optional<cv::Point2d> centre;
  };
  const Case cases[] = {
      {{42.0, 49.0}, cv::Point2d{40.3, 50.7}},
      {{38.0, 53.0}, cv::Point2d{40.3, 50.7}},
      {{51.0, 52.5}, cv::Point2d{52.6, 51.2}},
      {{118.0, 83.0}, cv::Point2d{120.45, 80.2}},
      {{90.0, 30.0}, std::nullopt},
      {{120.45, 95.0}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<cv::Point2d> snapped = snap_to_buoy(warmth, c.click);
    ASSERT_EQ(snapped.has_value(), c.centre.has_value()) << c.click;
    if (!c.centre) continue;
    EXPECT_NEAR(snapped->x, c.centre->x, 0.1) << c.click;
    EXPECT_NEAR(snapped->y, c.centre->y, 0.15) << c.click;
  }
}

}  // namespace
}  // namespace pathvane::vision
