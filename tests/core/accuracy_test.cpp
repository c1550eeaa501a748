/*
 * Tests the accuracy-check helpers: a 7 by 7 lattice of points spread over a four-cornered picture
 * region, the rating letter and labels for a point, the distance from the jump point, the
 * per-point measurement with one-pixel steps, and the text of the report file.
 */
#include "core/accuracy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pathvane {
namespace {

TEST(Accuracy, LatticeDividesEachEdgeInSixths) {
  // Each lattice side is cut into six equal steps, giving indices 0 to 6: x steps 1000 twips
  // across 0 to 6000, y steps 1000 twips down from 1200 to 7200.
  const AccuracyLattice l = accuracy_lattice({0, 1200}, {0, 7200}, {6000, 1200}, {6000, 7200});
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 6; ++j) {
      EXPECT_EQ(l.x[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1000.0 * i);
      EXPECT_EQ(l.y[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], 1200.0 + 1000.0 * j);
    }
  }
  // A trapezoid: rows run between the two side edges.
  const AccuracyLattice t =
      accuracy_lattice({4500, 2400}, {1500, 6600}, {6300, 2400}, {9300, 6600});
  // Side i = 0 runs from (4500, 2400) to (1500, 6600), so its midpoint j = 3 is (3000, 4500); the
  // other side gives (6300 + 9300) / 2 = 7800.
  EXPECT_EQ(t.x[0][3], 3000.0);
  EXPECT_EQ(t.x[6][3], 7800.0);
  // The middle point lies halfway between its two side points: (3000 + 7800) / 2 = 5400; the top
  // edge midpoint is (4500 + 6300) / 2 = 5400 too.
  EXPECT_EQ(t.x[3][3], 5400.0);
  EXPECT_EQ(t.y[3][3], 4500.0);
  EXPECT_EQ(t.x[3][0], 5400.0);
}

TEST(Accuracy, RatingThresholds) {
  struct Case {
    double delta;
    const char* letter;
  };
  // Each bound is inclusive: 0.1 is still R, the next double above it is L, and likewise at 0.15
  // and 0.2.
  const Case cases[] = {{0, "R"},         {0.1, "R"}, {std::nextafter(0.1, 1.0), "L"},  {0.15, "L"},
                        {0.1500001, "C"}, {0.2, "C"}, {std::nextafter(0.2, 1.0), "NH"}, {5, "NH"}};
  for (const Case& c : cases) EXPECT_EQ(rating_letter(c.delta), c.letter) << c.delta;
}

TEST(Accuracy, LabelsRoundHalfUp) {
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Distance, 23.46, 0), "23.5");
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Distance, 23.44, 0), "23.4");
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Distance, 40, 0), "40");
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Detail, 0, 0.125), "0.13");
  // Detail keeps two decimals, and a value that rounds to zero is shown as a bare "0".
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Detail, 0, 0.0049), "0");
  EXPECT_EQ(accuracy_label(AccuracyDisplay::Rating, 0, 0.125), "L");
  EXPECT_EQ(rounded_text(-1.234, 2), "-1.23");
  // Negative values round by their magnitude: -1.2349 keeps -1.23, -1.236 goes to -1.24.
  EXPECT_EQ(rounded_text(-1.2349, 2), "-1.23");
  EXPECT_EQ(rounded_text(-1.236, 2), "-1.24");
}

TEST(Accuracy, JumpDistanceAddsTwoPointOneMetres) {
  Coefficients identity;
  identity[2] = 1;
  identity[8] = 1;
  // With [2] and [8] set to 1 the point (3, 4) stays (3, 4) on the course, 5 m from the jump point
  // at the origin, plus 2.1 m.
  const auto d = jump_distance(identity, 3, 4, 0, 0);
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->distance, 5 + 2.1);
  EXPECT_FALSE(jump_distance(Coefficients{}, 3, 4, 0, 0).has_value());
}

TEST(Accuracy, LatticePointMeasuresAndReportLine) {
  // 0.01 m per twip across, 0.02 m per twip along; jump point at the origin.
  Coefficients c;
  c[2] = 0.01;
  c[8] = 0.02;
  // Screen (300, 400) maps to course (3, 8); a step of one pixel is 15 twips, which is 0.15 m
  // across or 0.3 m along.
  const auto m = measure_lattice_point(c, 300, 400, 0, 0);
  ASSERT_TRUE(m);
  EXPECT_DOUBLE_EQ(m->d0, std::sqrt(3.0 * 3.0 + 8.0 * 8.0) + 2.1);
  EXPECT_DOUBLE_EQ(m->dh, std::sqrt(3.15 * 3.15 + 8.0 * 8.0) + 2.1);
  EXPECT_DOUBLE_EQ(m->dv, std::sqrt(3.0 * 3.0 + 8.3 * 8.3) + 2.1);
  EXPECT_DOUBLE_EQ(m->course_y, 8.3);  // the point one pixel below
  // Pixel coordinates are floored, so 300.7 shows as 300 and -0.5 as -1; distances are rounded to
  // two decimals.
  EXPECT_EQ(accuracy_report_line(300.7, 400.2, m),
            "xpix: 300  ypix: 400  x: 3  y: 8.3  distance: 10.64  v inc: 10.93  h inc: 10.7"
            "  delta: 0.05");
  EXPECT_EQ(accuracy_report_line(-0.5, 15, std::nullopt),
            "xpix: -1  ypix: 15  no image at this point");
}

TEST(Accuracy, ReportHeaderAndFileName) {
  const LocalTime t{2026, 5, 16, 14, 3, 9};
  // The file name is "acc" followed by the two-digit month and day.
  EXPECT_EQ(accuracy_file_name(t), "acc0516.txt");
  EXPECT_EQ(accuracy_file_name({2026, 12, 1, 0, 0, 0}), "acc1201.txt");
  SetupBoxTexts b;
  b.description = "lake.ipt";
  b.description_2 = "north";
  b.upper_left_x = " 4500";
  b.upper_left_y = " 2400";
  b.jump_x = "jump x";
  b.jump_y = "jump y";
  // Front and back ratios are cut to whole numbers (53.9 to 53, 15.99 to 15); box texts that are
  // not set leave their fields blank.
  const std::vector<std::string> h = accuracy_report_header(t, 1, 53.9, 15.99, b);
  ASSERT_EQ(h.size(), 22u);
  EXPECT_EQ(h[0], "05-16-2026  14:03:09 Accuracy Check");
  EXPECT_EQ(h[1], "Grid Set-up for accuracy check");
  EXPECT_EQ(h[2], "lake.ipt");
  EXPECT_EQ(h[3], "north");
  EXPECT_EQ(h[4], "Grid Number:  1 ");
  EXPECT_EQ(h[5], " ");
  EXPECT_EQ(h[6], "Front Ratio: 53");
  EXPECT_EQ(h[7], "Back Ratio: 15");
  EXPECT_EQ(h[8], "Upper Left X,Y Pixels:  4500   2400");
  EXPECT_EQ(h[9], "Upper Left X,Y Survey:   ");
  EXPECT_EQ(h[10], " ");
  EXPECT_EQ(h[11], "Lower Left X,Y Pixels:   ");
  EXPECT_EQ(h[14], "Upper Right X,Y Pixels:   ");
  EXPECT_EQ(h[17], "Lower Right X,Y Pixels:   ");
  EXPECT_EQ(h[20], "Jump X,Y Survey: jump x  jump y");
  EXPECT_EQ(h[21], " ");
}

}  // namespace
}  // namespace pathvane
