#include "screens/setup_completion.h"

#include <gtest/gtest.h>

#include "core/projective.h"

namespace pathvane::testing {
namespace {

// Four gate marks of an affine set-up: 2.5 m across, 259 m along.
std::array<CalibrationPoint, 5> gate_points() {
  return {CalibrationPoint{},
          {3500, 1000, 2.5, 0},
          {3500, 3590, 2.5, -259},
          {1000, 1000, 0, 0},
          {1000, 3590, 0, -259}};
}

const LocalTime kWhen{2026, 3, 7, 9, 5, 0};

// Complete names grid 1 after where the set-up came from: the file while its marks are
// still the file's, else the frame marked on; the description typed stays, unless it is
// the description of a file whose marks were then changed by hand.
TEST(SetupCompletion, NamesGridOneAfterWhereTheSetUpCameFrom) {
  struct Case {
    const char* what;
    std::string file_before, description_before, typed;
    bool marks_moved;
    std::string file_after, description_after;
    bool hand_marked;
  };
  const Case cases[] = {
      {"loaded file, unchanged", "/setups/lake.ipt", "north bank", "north bank", false,
       "/setups/lake.ipt", "north bank", false},
      {"loaded file, description retyped", "/setups/lake.ipt", "north bank", "tower", false,
       "/setups/lake.ipt", "tower", false},
      {"loaded file, a mark moved", "/setups/lake.ipt", "north bank", "north bank", true,
       "marked by hand on frame 412, 03-07-2026", "", true},
      {"loaded file, a mark moved, typed anew", "/setups/lake.ipt", "north bank", "tower", true,
       "marked by hand on frame 412, 03-07-2026", "tower", true},
      {"no file", "", "", "dawn", false, "marked by hand on frame 412, 03-07-2026", "dawn", true},
      {"marked by hand before", "marked by hand on frame 3, 03-06-2026", "dawn", "dawn", true,
       "marked by hand on frame 412, 03-07-2026", "dawn", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Calibration calibration;
    calibration.points = gate_points();
    StoredGrid& grid = calibration.grids[1];
    grid.points = gate_points();
    grid.file_name = c.file_before;
    grid.description = c.description_before;
    if (c.marks_moved) calibration.points[1].screen_x += 15;

    const SetupCompletion completion(c.typed, 412, kWhen);
    const SetupCompletion::Outcome done = completion.complete(calibration);
    EXPECT_TRUE(done.solved);
    EXPECT_EQ(done.hand_marked, c.hand_marked);
    EXPECT_EQ(calibration.grids[1].file_name, c.file_after);
    EXPECT_EQ(calibration.grids[1].description, c.description_after);
    EXPECT_TRUE(calibration.complete);
    EXPECT_TRUE(calibration.grid1_set);
    EXPECT_EQ(calibration.grid, 1);
    // Grid 1 holds the set-up solved, and its mapping is the one in use.
    EXPECT_EQ(calibration.grids[1].points, calibration.points);
    EXPECT_EQ(calibration.grids[1].coefficients, calibration.coefficients);
    EXPECT_EQ(calibration.coefficients, solve_calibration(calibration.points).coefficients);
  }
}

// Marks that give no unique mapping leave the set-up exactly as it was.
TEST(SetupCompletion, NoUniqueSolutionChangesNothing) {
  Calibration calibration;
  calibration.points = gate_points();
  calibration.points[3] = calibration.points[1];  // two marks on one point
  calibration.grids[1].file_name = "/setups/lake.ipt";
  calibration.grid = 2;
  const Calibration before = calibration;
  const SetupCompletion::Outcome done = SetupCompletion("typed", 412, kWhen).complete(calibration);
  EXPECT_FALSE(done.solved);
  EXPECT_FALSE(done.hand_marked);
  EXPECT_EQ(calibration, before);
}

}  // namespace
}  // namespace pathvane::testing
