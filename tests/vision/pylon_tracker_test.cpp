// The pylon tracker on small pictures of a pylon drawn to a fraction of a pixel: every
// sub-pixel phase found within an eighth of a pixel (a whole-pixel answer is not), a boat
// that grows as it comes near, the sensor's grain, spray over the pylon flagged, and many
// frames from one confirmed template without drift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "vision/pylon_tracker.h"

namespace pathvane::vision {
namespace {

struct Look {
  cv::Point2d ball;      // the ball's centre on top of the post, continuous pixels
  double scale = 1;      // the pylon's size, 1 as confirmed
  double noise = 0;      // grey levels
  bool spray = false;    // a white blob over the ball
  unsigned seed = 1;
};

// The pylon over rippled water, each pixel the mean of 8 x 8 samples: a post shaded as a
// cylinder and a ball with a highlight. The water stays where it is as the pylon moves.
cv::Mat pylon_picture(const Look& look) {
  const int w = 120, h = 120, n = 8;
  cv::Mat out(h, w, CV_8U);
  std::mt19937 random(look.seed);
  std::normal_distribution<double> grain(0, look.noise > 0 ? look.noise : 1);
  const double rb = 3.2 * look.scale, rp = 1.6 * look.scale, length = 30 * look.scale;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double px = x + (i + 0.5) / n, py = y + (j + 0.5) / n;
          double v = 150 + 10 * std::sin(0.23 * px + 0.11 * py) + 6 * std::cos(0.37 * py - 0.05 * px);
          const double dx = px - look.ball.x, dy = py - look.ball.y;
          if (std::abs(dx) < rp && dy > 0 && dy < length) {
            const double u = dx / rp;
            v = 25 + 45 * std::sqrt(1 - u * u);
          }
          const double d = std::hypot(dx, dy) / rb;
          if (d < 1) {
            const double hx = dx / rb + 0.3, hy = dy / rb + 0.4;
            v = 30 + 90 * std::exp(-(hx * hx + hy * hy) * 4);
          }
          if (look.spray) {
            const double sx = (px - look.ball.x - 1) / (6 * look.scale);
            const double sy = (py - look.ball.y + 2) / (5 * look.scale);
            if (sx * sx + sy * sy < 1) v = 0.2 * v + 0.8 * 245;
          }
          sum += v;
        }
      }
      double v = sum / (n * n);
      if (look.noise > 0) v += grain(random);
      out.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(v);
    }
  }
  return out;
}

const cv::Point2d kConfirmed{52.3, 38.6};

PylonTracker confirmed_tracker(PylonTrackerOptions options = {}) {
  PylonTracker tracker(options);
  tracker.confirm(pylon_picture({kConfirmed}), kConfirmed, 1.0);
  return tracker;
}

double percentile95(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(std::ceil(0.95 * values.size())) - 1];
}

// The error of the tracker's suggestion on every phase 0 to 7/8 across and down, the boat
// moved some whole pixels too, the prediction a few pixels off.
std::vector<double> phase_errors(const PylonTracker& tracker, double scale, double noise) {
  std::vector<double> errors;
  for (int px = 0; px < 8; ++px) {
    for (int py = 0; py < 8; py += 3) {
      Look look{kConfirmed + cv::Point2d(7 + px / 8.0, -3 + py / 8.0), scale, noise, false,
                static_cast<unsigned>(px * 8 + py + 1)};
      const PylonSuggestion s =
          tracker.suggest(pylon_picture(look), look.ball + cv::Point2d(3, -2), scale);
      EXPECT_TRUE(s.found()) << px << "/8, " << py << "/8 confidence " << s.confidence;
      errors.push_back(s.found() ? std::hypot(s.point.x - look.ball.x, s.point.y - look.ball.y)
                                 : 99.0);
    }
  }
  return errors;
}

struct TableCase {
  const char* name;
  double scale;
  double noise;
  double within;  // pixels, at the 95th percentile
};

TEST(PylonTracker, FindsThePylonAtEveryPhaseScaleAndNoise) {
  const PylonTracker tracker = confirmed_tracker();
  const TableCase cases[] = {
      {"clean", 1.0, 0, 0.125},
      {"nearer by 6 %", 1.06, 0, 0.125},
      {"farther by 6 %", 0.94, 0, 0.125},
      {"nearer by 0.9 %", 1.009, 0, 0.125},
      {"farther by 0.9 %", 0.991, 0, 0.125},
      {"grain of 3 grey levels", 1.0, 3, 0.125},
  };
  for (const TableCase& c : cases) {
    const double p95 = percentile95(phase_errors(tracker, c.scale, c.noise));
    EXPECT_LE(p95, c.within) << c.name;
    std::printf("pylon tracker, %s: 95th percentile %.3f px\n", c.name, p95);
  }
}

TEST(PylonTracker, AWholePixelMatchAloneMissesTheEighth) {
  PylonTrackerOptions options;
  options.refine = false;
  const double p95 = percentile95(phase_errors(confirmed_tracker(options), 1.0, 0));
  EXPECT_GT(p95, 0.125);
}

TEST(PylonTracker, AFrameTooFarInSizeFromEveryConfirmedFrameIsNotFound) {
  PylonTrackerOptions options;
  options.largest_scale_change = 0.05;
  const PylonTracker tracker = confirmed_tracker(options);
  struct Case {
    double scale;
    bool found;
  };
  for (const Case c : {Case{1.04, true}, Case{0.96, true}, Case{1.06, false}, Case{0.94, false}}) {
    const Look look{kConfirmed + cv::Point2d(2.4, -1.3), c.scale, 0, false, 7};
    EXPECT_EQ(tracker.suggest(pylon_picture(look), look.ball, c.scale).found(), c.found)
        << "scale " << c.scale;
  }
}

TEST(PylonTracker, SprayOverThePylonIsFlaggedNotFound) {
  const PylonTracker tracker = confirmed_tracker();
  for (int k = 0; k < 4; ++k) {
    Look look{kConfirmed + cv::Point2d(4 + k * 0.3, 1 - k * 0.2), 1.0, 2, true,
              static_cast<unsigned>(k + 1)};
    const PylonSuggestion s = tracker.suggest(pylon_picture(look), look.ball, 1.0);
    EXPECT_FALSE(s.found()) << k << " confidence " << s.confidence;
  }
}

TEST(PylonTracker, NothingIsSuggestedWithoutAConfirmedFrameOrWhereThePylonIsNot) {
  const cv::Mat frame = pylon_picture({kConfirmed + cv::Point2d(2, 0)});
  EXPECT_FALSE(PylonTracker().suggest(frame, kConfirmed, 1.0).found());
  // The band round the prediction does not reach the pylon: water only.
  const PylonTracker tracker = confirmed_tracker();
  cv::Mat water = pylon_picture({{-50, -50}});
  EXPECT_FALSE(tracker.suggest(water, kConfirmed, 1.0).found());
}

TEST(PylonTracker, ManyFramesFromOneConfirmedTemplateDoNotDrift) {
  const PylonTracker tracker = confirmed_tracker();
  std::vector<double> errors;
  cv::Point2d last = kConfirmed;
  for (int f = 1; f <= 40; ++f) {
    const double scale = 1.0 + 0.002 * f;
    Look look{kConfirmed + cv::Point2d(0.37 * f, -0.13 * f), scale, 1.5, false,
              static_cast<unsigned>(100 + f)};
    // The prediction carries on from the last suggestion, as the program does between
    // confirmations; the template is never re-cut from it.
    const PylonSuggestion s = tracker.suggest(pylon_picture(look), last + cv::Point2d(0.37, -0.13), scale);
    ASSERT_TRUE(s.found()) << "frame " << f;
    errors.push_back(std::hypot(s.point.x - look.ball.x, s.point.y - look.ball.y));
    last = s.point;
  }
  EXPECT_LE(percentile95(errors), 0.125);
  EXPECT_LE(errors.back(), 0.125);
}

TEST(PylonTracker, APylonFartherAcrossThanTheBoatCanHaveMovedIsNotFound) {
  const PylonTracker tracker = confirmed_tracker();
  const Look look{kConfirmed + cv::Point2d(12.3, 0.4), 1.0, 1, false, 11};
  const cv::Mat frame = pylon_picture(look);
  // Without a band across, the pylon 12 pixels away is found; with 4 pixels allowed, not.
  EXPECT_TRUE(tracker.suggest(frame, kConfirmed, 1.0).found());
  EXPECT_FALSE(tracker.suggest(frame, kConfirmed, 1.0, 4.0).found());
  // Farther than the usual band but within the band across: found where it is.
  const Look far{kConfirmed + cv::Point2d(30.2, 0.4), 1.0, 1, false, 12};
  const PylonSuggestion s = tracker.suggest(pylon_picture(far), kConfirmed, 1.0, 34.0);
  ASSERT_TRUE(s.found());
  EXPECT_LE(std::hypot(s.point.x - far.ball.x, s.point.y - far.ball.y), 0.125);
}

TEST(PylonTracker, TheHandPlacedLookLeadsOverConfirmedSuggestionsThatAreOff) {
  PylonTrackerOptions options;
  options.templates = 3;
  PylonTracker tracker(options);
  tracker.confirm(pylon_picture({kConfirmed}), kConfirmed, 1.0, 0);
  // Later suggestions, each confirmed as it stood, a pixel off the pylon and nearer in size.
  for (int k = 1; k <= 3; ++k) {
    const Look look{kConfirmed + cv::Point2d(k, 0), 1.0 + 0.01 * k, 0, false,
                    static_cast<unsigned>(20 + k)};
    tracker.confirm(pylon_picture(look), look.ball + cv::Point2d(1.0, 0), look.scale, k);
  }
  const Look look{kConfirmed + cv::Point2d(4.6, -0.3), 1.03, 1, false, 31};
  const PylonSuggestion s = tracker.suggest(pylon_picture(look), look.ball, look.scale);
  ASSERT_TRUE(s.found());
  EXPECT_EQ(s.generation, 0);
  EXPECT_LE(std::hypot(s.point.x - look.ball.x, s.point.y - look.ball.y), 0.125);
}

}  // namespace
}  // namespace pathvane::vision
