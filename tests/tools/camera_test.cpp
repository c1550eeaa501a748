#include "render_pass/camera.h"

#include <gtest/gtest.h>

namespace pathvane::render {
namespace {

struct ProjectionCase {
  const char* what;
  Vec3 camera, aim;
  double fov;
  int width, height;
  Vec3 point;
  double x, y, depth;  // worked out by hand
};

TEST(Camera, ProjectsCoursePointsWhereTheyBelong) {
  const ProjectionCase cases[] = {
      // Level camera, 90 degrees across 640 px: focal 320 px both ways (square pixels).
      {"on the axis", {0, 0, 10}, {0, 100, 10}, 90, 640, 480, {0, 100, 10}, 320, 240, 100},
      {"to the right", {0, 0, 10}, {0, 100, 10}, 90, 640, 480, {10, 100, 10}, 352, 240, 100},
      {"below, nearer", {0, 0, 10}, {0, 100, 10}, 90, 640, 480, {0, 50, 0}, 320, 304, 50},
      {"left and up", {0, 0, 10}, {0, 100, 10}, 90, 640, 480, {-25, 50, 35}, 160, 80, 50},
      // 720 x 480 seen at 4:3: focal 360 px across, 320 px down.
      {"narrow pixels", {0, 0, 10}, {0, 100, 10}, 90, 720, 480, {10, 100, 0}, 396, 272, 100},
      // Looking 45 degrees down: the point below the camera is 45 degrees off the axis,
      // tan 45 = 1 focal length below the centre, at depth 10 cos 45.
      {"pitched down",
       {0, 0, 10},
       {0, 10, 0},
       90,
       640,
       480,
       {0, 0, 0},
       320,
       560,
       7.0710678118654755},
      {"pitched, aim",
       {0, 0, 10},
       {0, 10, 0},
       90,
       640,
       480,
       {0, 10, 0},
       320,
       240,
       14.142135623730951},
      // A camera behind the near gate: the gate buoy 1.25 m right of the axis at 200 m,
      // with 60 degrees across 800 px (focal 400 / tan 30 = 692.82 px).
      {"course",
       {1.25, -459, 0},
       {1.25, 0, 0},
       60,
       800,
       600,
       {2.5, -259, 0},
       404.33012701892219,
       300,
       200},
  };
  for (const ProjectionCase& c : cases) {
    const Camera camera(c.camera, c.aim, c.fov, c.width, c.height);
    const auto p = camera.project(c.point);
    ASSERT_TRUE(p) << c.what;
    EXPECT_NEAR(p->x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(p->y, c.y, 1e-9) << c.what;
    EXPECT_NEAR(p->depth, c.depth, 1e-9) << c.what;
  }
}

TEST(Camera, PointsBehindTheCameraHaveNoPicturePosition) {
  const Camera camera({0, 0, 10}, {0, 100, 10}, 90, 640, 480);
  EXPECT_FALSE(camera.project({0, -5, 10}));
  EXPECT_FALSE(camera.project({3, 0, 2}));  // beside it, in the camera's own plane
}

TEST(Camera, RayPassesThroughItsPixel) {
  const Camera camera({1.25, -459, 2.8}, {1.25, -118, 0}, 1.1, 720, 480);
  for (double x : {0.0, 123.25, 360.0, 719.5}) {
    for (double y : {0.0, 200.5, 479.0}) {
      const Vec3 d = camera.ray(x, y);
      const auto p = camera.project(camera.position() + d * 300.0);
      ASSERT_TRUE(p);
      EXPECT_NEAR(p->x, x, 1e-6);
      EXPECT_NEAR(p->y, y, 1e-6);
    }
  }
}

TEST(Camera, TwipsOfTheCaptureCountFromPixelCentres) {
  const Camera camera({0, 0, 10}, {0, 100, 10}, 90, 720, 480);
  struct Case {
    double video_x, video_y, twips_x, twips_y;
  };
  const Case cases[] = {
      {0.45, 0.4, 0, 0},             // centre of capture pixel (0, 0)
      {0.0, 0.0, -7.5, -7.5},        // the picture's corner: half a capture pixel before
      {360, 240, 5992.5, 4492.5},    // the middle: capture (400, 300)
      {720, 480, 11992.5, 8992.5},   // the far corner: capture (800, 600)
      {719.55, 479.6, 11985, 8985},  // centre of capture pixel (799, 599)
  };
  for (const Case& c : cases) {
    const Twips t = camera.to_twips(c.video_x, c.video_y);
    EXPECT_NEAR(t.x, c.twips_x, 1e-9) << c.video_x;
    EXPECT_NEAR(t.y, c.twips_y, 1e-9) << c.video_y;
    EXPECT_NEAR(camera.video_x_of_twips(t.x), c.video_x, 1e-9);
    EXPECT_NEAR(camera.video_y_of_twips(t.y), c.video_y, 1e-9);
  }
}

}  // namespace
}  // namespace pathvane::render
