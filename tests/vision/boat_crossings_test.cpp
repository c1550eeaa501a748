// The entrance and exit frames of rendered passes found from the pictures and the gate
// marks alone: within a frame of the frames nearest the pylon's true crossings, on the
// sample's long-lens camera and on an end-course tower at other sizes; a video cut before
// the exit has no exit; without a set-up nothing is decoded.
#include "vision/boat_crossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/course_buoys.h"
#include "render_pass/pass.h"
#include "render_pass/scene.h"

namespace pathvane::vision {
namespace {

using render::Camera;
using render::Pass;
using render::PassOptions;

// Renders the frames of a pass as they are asked for; cut_at frames at most.
class RenderedFrames final : public FrameSource {
 public:
  RenderedFrames(const Pass& pass, const Camera& camera, long long cut_at = -1)
      : pass_(pass),
        camera_(camera),
        scene_(pass, camera),
        count_(cut_at >= 0 ? std::min<long long>(cut_at, pass.frame_count()) : pass.frame_count()) {
  }
  long long frame_count() const override { return count_; }
  bool frame(long long n, PixelBuffer& out) override {
    ++asked_;
    if (n < 0 || n >= count_) return false;
    scene_.render(static_cast<int>(n), rgb_);
    out = {rgb_.data(), camera_.width(), camera_.height(), camera_.width() * 3, PixelLayout::Rgb24};
    return true;
  }
  int asked() const { return asked_; }

 private:
  const Pass& pass_;
  const Camera& camera_;
  render::Scene scene_;
  long long count_;
  std::vector<std::uint8_t> rgb_;
  int asked_ = 0;
};

// The set-up an operator makes by marking the four gate buoys exactly.
CrossingSearch exact_setup(const Camera& camera) {
  CrossingSearch search;
  for (const course::SurveyedBuoy& b : course::surveyed_buoys()) {
    if (b.kind != course::BuoyKind::Gate) continue;
    const auto q = camera.project({b.x, b.y, 0});
    const render::Twips t = camera.to_twips(q->x, q->y);
    search.points[static_cast<std::size_t>(b.number)] = {t.x, t.y, b.x, b.y};
  }
  const SolveResult solved = solve_calibration(search.points);
  EXPECT_TRUE(solved.solved);
  search.mapping = solved.coefficients;
  return search;
}

struct Case {
  const char* name;
  int width, height, fps;
  bool tower;
  double noise;
  bool without_bow = false;   // also shows the search failing with the pylon taken at the bow
  bool without_edge = false;  // also shows it failing without the fit's edge term
};

PassOptions options_of(const Case& c) {
  PassOptions o;
  o.width = c.width;
  o.height = c.height;
  o.fps = c.fps;
  o.noise = c.noise;
  if (c.tower) {
    o.camera = render::kTowerCamera;
    o.aim = render::kTowerAim;
    o.fov_degrees = render::kTowerFov;
    o.lead_in = 20;
    o.lead_out = 10;
  }
  return o;
}

class BoatCrossingsTest : public ::testing::TestWithParam<Case> {};

TEST_P(BoatCrossingsTest, EntranceAndExitWithinAFrameOfTheTruth) {
  const Case& c = GetParam();
  const PassOptions o = options_of(c);
  const Pass pass(o);
  const Camera camera = render::make_camera(o);
  RenderedFrames frames(pass, camera);
  const CrossingSearch search = exact_setup(camera);
  const BoatCrossings found = find_boat_crossings(frames, search);
  std::printf("%s: entrance %.2f (truth %d), exit %.2f (truth %d), %d frames seen of %d\n", c.name,
              found.entrance_time, pass.start_frame(), found.exit_time, pass.end_frame(),
              found.frames_seen, pass.frame_count());
  ASSERT_EQ(found.outcome, BoatCrossings::Outcome::Searched);
  ASSERT_TRUE(found.entrance && found.exit) << found.note;
  EXPECT_TRUE(found.note.empty()) << found.note;
  EXPECT_LE(std::llabs(*found.entrance - pass.start_frame()), 1);
  EXPECT_LE(std::llabs(*found.exit - pass.end_frame()), 1);

  // The blob's edge lies a fraction of a pixel off the water line, which is metres at the
  // far gate of a tower's view: a straight line alone misses the entrance.
  if (c.without_edge) {
    CrossingSearch no_edge = search;
    no_edge.edge_term_scale_ratio = std::numeric_limits<double>::infinity();
    RenderedFrames again(pass, camera);
    const BoatCrossings plain = find_boat_crossings(again, no_edge);
    ASSERT_TRUE(plain.entrance && plain.exit) << plain.note;
    std::printf("%s without the edge term: entrance %.2f, exit %.2f\n", c.name, plain.entrance_time,
                plain.exit_time);
    EXPECT_GT(std::llabs(*plain.entrance - pass.start_frame()), 1);
  }
  // The boat's nearest water-line point is its bow, not its pylon: taken for the pylon,
  // both crossings come frames too early.
  if (!c.without_bow) return;
  CrossingSearch bow_for_pylon = search;
  bow_for_pylon.bow_ahead = 0;
  RenderedFrames again(pass, camera);
  const BoatCrossings early = find_boat_crossings(again, bow_for_pylon);
  ASSERT_TRUE(early.entrance && early.exit) << early.note;
  EXPECT_GT(
      std::llabs(*early.entrance - pass.start_frame()) + std::llabs(*early.exit - pass.end_frame()),
      2);
}

INSTANTIATE_TEST_SUITE_P(
    RenderedPasses, BoatCrossingsTest,
    ::testing::Values(Case{"Sample720x480", 720, 480, 30, false, 2.0, true},
                      Case{"Tower960x540", 960, 540, 30, true, 2.0, false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BoatCrossings, AVideoCutBeforeTheExitHasNoExit) {
  const PassOptions o = options_of({"", 720, 480, 30, false, 2.0});
  const Pass pass(o);
  const Camera camera = render::make_camera(o);
  RenderedFrames frames(pass, camera, pass.end_frame() - 30);
  const BoatCrossings found = find_boat_crossings(frames, exact_setup(camera));
  ASSERT_EQ(found.outcome, BoatCrossings::Outcome::Searched);
  ASSERT_TRUE(found.entrance) << found.note;
  EXPECT_LE(std::llabs(*found.entrance - pass.start_frame()), 1);
  EXPECT_FALSE(found.exit) << "exit " << *found.exit << " in a video of " << frames.frame_count()
                           << " frames";
  EXPECT_NE(found.note.find("exit"), std::string::npos) << found.note;
}

TEST(BoatCrossings, WithoutASetUpNothingIsDecoded) {
  const PassOptions o = options_of({"", 720, 480, 30, false, 0.0});
  const Pass pass(o);
  const Camera camera = render::make_camera(o);
  RenderedFrames frames(pass, camera);
  CrossingSearch none;  // no marks, no mapping
  const BoatCrossings found = find_boat_crossings(frames, none);
  EXPECT_EQ(found.outcome, BoatCrossings::Outcome::Refused);
  EXPECT_FALSE(found.entrance || found.exit);
  EXPECT_EQ(frames.asked(), 0);
}

TEST(BoatCrossings, StopsWhenNoLongerWanted) {
  const PassOptions o = options_of({"", 720, 480, 30, false, 0.0});
  const Pass pass(o);
  const Camera camera = render::make_camera(o);
  RenderedFrames frames(pass, camera);
  int told = 0;
  const BoatCrossings found =
      find_boat_crossings(frames, exact_setup(camera), [&](double) { return ++told < 5; });
  EXPECT_EQ(found.outcome, BoatCrossings::Outcome::Cancelled);
  EXPECT_EQ(frames.asked(), 5);
}

}  // namespace
}  // namespace pathvane::vision
