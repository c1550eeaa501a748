/*
 * Tests sample_csv_lines, which writes a header line and then one CSV row per sample, in the order
 * given. Each row holds frame, buoy, course position and deviation, followed by four camera-shift
 * columns that stay empty when the sample has no camera shift.
 */
#include "core/pass_csv.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

TEST(SampleCsv, OneRowPerSampleInTheOrderMeasured) {
  Sample first;
  first.frame = 68;
  first.buoy = 1;
  first.course_x = 1.2834;
  first.course_y = -27.5;
  first.deviation = 0.03;
  Sample before_any_buoy;
  before_any_buoy.frame = 12;
  before_any_buoy.course_x = 1.2;
  before_any_buoy.course_y = -2;
  before_any_buoy.deviation = -0.05;
  Sample sixth;
  sixth.frame = 486;
  sixth.buoy = 6;
  sixth.course_x = 1.198;
  sixth.course_y = -232.25;
  sixth.deviation = -0.05;
  // before_any_buoy never sets a buoy, and its row leaves the buoy column empty. Numbers are
  // written without trailing zeros, as -2 and -27.5.
  EXPECT_EQ(sample_csv_lines({first, before_any_buoy, sixth}),
            (std::vector<std::string>{
                "frame,buoy,course_x_m,course_y_m,deviation_m,shift_x_px,shift_y_px,roll_rad,"
                "shift_error_px",
                "68,1,1.2834,-27.5,0.03,,,,", "12,,1.2,-2,-0.05,,,,",
                "486,6,1.198,-232.25,-0.05,,,,"}));
  // An empty list still yields the header.
  EXPECT_EQ(sample_csv_lines({}), std::vector<std::string>{kSampleCsvHeader});
}

// A sample read through a moved camera carries its move at the end of its row.
TEST(SampleCsv, TheCameraShiftOfASampleFollowsItsDeviation) {
  Sample s;
  s.frame = 140;
  s.buoy = 2;
  s.course_x = 1.4;
  s.course_y = -68;
  s.deviation = 0.15;
  // The four MeasuredShift values fill shift_x_px, shift_y_px, roll_rad and shift_error_px, in
  // that order.
  s.camera_shift = MeasuredShift{1.25, -0.5, 0.0005, 0.02};
  // at(1) skips the header line.
  EXPECT_EQ(sample_csv_lines({s}).at(1), "140,2,1.4,-68,0.15,1.25,-0.5,0.0005,0.02");
}

}  // namespace
}  // namespace pathvane
