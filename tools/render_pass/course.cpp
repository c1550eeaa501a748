/*
 * Lays out a slalom course between y = 0 and −kCourseLength, listing the skier, gate and guide
 * buoys and the lateral paths across it. LateralPath computes monotone cubic tangents once in its
 * constructor, and offset and slope evaluate them through find_segment. skier_course_x instead
 * eases between buoy sides with a cosine, and find_line_length matches text against kLineLengths.
 */
#include "render_pass/course.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"

namespace pathvane::render {

double course_y_at(double distance, Direction direction) {
  return direction == Direction::toward ? -distance : -kCourseLength + distance;
}

std::array<Point2, kBuoys> skier_buoys(Direction direction) {
  std::array<Point2, kBuoys> buoys{};
  for (int i = 0; i < kBuoys; ++i) {
    // Along the course from the far gate, the buoys alternate sides starting with +x.
    const int from_far = direction == Direction::toward ? i : kBuoys - 1 - i;
    const double side = from_far % 2 == 0 ? 1.0 : -1.0;
    buoys[static_cast<std::size_t>(i)] = {kReferenceX + side * kSkierBuoyOffset,
                                          -(kFirstBuoy + kBuoySpacing * from_far)};
  }
  return buoys;
}

std::array<Point2, 5> gate_buoys() {
  return {Point2{}, Point2{kGateRightX, 0.0}, Point2{kGateRightX, -kCourseLength},
          Point2{kGateLeftX, 0.0}, Point2{kGateLeftX, -kCourseLength}};
}

std::vector<Point2> guide_buoys() {
  std::vector<Point2> buoys;
  for (double x : {kGuideLeftX, kGuideRightX}) {
    for (int i = 0; i < kBuoys; ++i) buoys.push_back({x, -(kFirstBuoy + kBuoySpacing * i)});
  }
  return buoys;
}

std::optional<LineLength> find_line_length(const std::string& text) {
  const std::optional<double> value = leading_number(text);
  if (!value) return std::nullopt;
  for (const LineLength& line : kLineLengths) {
    // Only the first equal table entry is tried: if the text then fails the check below, the
    // result is nothing and no later entry is looked at.
    if (std::abs(number_value(line.caption) - *value) < 1e-9) {
      // The whole text must be the number (blanks aside).
      std::size_t end = text.find_last_not_of(' ');
      std::size_t start = text.find_first_not_of(' ');
      const std::string body = text.substr(start, end - start + 1);
      if (body.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
      return line;
    }
  }
  return std::nullopt;
}

double boat_lead(double reach) {
  // The along-course leg of a right triangle whose hypotenuse is reach and whose other leg is the
  // buoy offset: reach 5 with offset 3 gives 4.
  return std::sqrt(reach * reach - kSkierBuoyOffset * kSkierBuoyOffset);
}

LateralPath::LateralPath(std::vector<Knot> knots) : knots_(std::move(knots)) {
  // Fritsch-Carlson tangents: a monotone piecewise cubic through the knots.
  const std::size_t n = knots_.size();
  tangents_.assign(n, 0.0);
  // With fewer than two knots, every tangent stays zero.
  if (n < 2) return;
  std::vector<double> secant(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    secant[i] =
        (knots_[i + 1].offset - knots_[i].offset) / (knots_[i + 1].distance - knots_[i].distance);
  }
  tangents_[0] = 0.0;
  tangents_[n - 1] = 0.0;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // A sign change or a flat secant marks a local extreme, and a zero tangent there keeps the
    // cubic from overshooting it.
    if (secant[i - 1] * secant[i] <= 0) {
      tangents_[i] = 0.0;
    } else {
      // Weighted harmonic mean keeps the curve between its neighbours.
      const double h0 = knots_[i].distance - knots_[i - 1].distance;
      const double h1 = knots_[i + 1].distance - knots_[i].distance;
      const double w0 = 2 * h1 + h0;
      const double w1 = h1 + 2 * h0;
      // Equal spacing with secants 1 and 3 gives w0 = w1 = 3 and a tangent of 6 / (3 + 1) = 1.5.
      tangents_[i] = (w0 + w1) / (w0 / secant[i - 1] + w1 / secant[i]);
    }
  }
}

namespace {

// Position of distance in the knots: the segment index and the fraction within it, or
// nothing outside the knots' span.
struct Segment {
  std::size_t index;
  double t;
  double h;
};

std::optional<Segment> find_segment(const std::vector<LateralPath::Knot>& knots, double d) {
  if (knots.size() < 2 || d <= knots.front().distance || d >= knots.back().distance) {
    return std::nullopt;
  }
  const auto upper =
      std::upper_bound(knots.begin(), knots.end(), d,
                       [](double value, const LateralPath::Knot& k) { return value < k.distance; });
  // upper is the first knot beyond d, and d lies strictly inside the span, so both i and i + 1 are
  // valid.
  const std::size_t i = static_cast<std::size_t>(upper - knots.begin()) - 1;
  const double h = knots[i + 1].distance - knots[i].distance;
  return Segment{i, (d - knots[i].distance) / h, h};
}

}  // namespace

double LateralPath::offset(double d) const {
  if (knots_.empty()) return 0.0;
  const std::optional<Segment> s = find_segment(knots_, d);
  if (!s) return d <= knots_.front().distance ? knots_.front().offset : knots_.back().offset;
  const double t = s->t;
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double y0 = knots_[s->index].offset;
  const double y1 = knots_[s->index + 1].offset;
  // Tangents are per unit distance; scaling by h makes them per unit t for the Hermite basis,
  // which gives y0 at t = 0 and y1 at t = 1.
  const double m0 = tangents_[s->index] * s->h;
  const double m1 = tangents_[s->index + 1] * s->h;
  return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * m0 + (-2 * t3 + 3 * t2) * y1 +
         (t3 - t2) * m1;
}

double LateralPath::slope(double d) const {
  const std::optional<Segment> s = find_segment(knots_, d);
  if (!s) return 0.0;
  const double t = s->t;
  const double t2 = t * t;
  const double y0 = knots_[s->index].offset;
  const double y1 = knots_[s->index + 1].offset;
  const double m0 = tangents_[s->index] * s->h;
  const double m1 = tangents_[s->index + 1] * s->h;
  const double dt = (6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * m0 + (-6 * t2 + 6 * t) * y1 +
                    (3 * t2 - 2 * t) * m1;
  // The derivative in t, divided by h to give the slope per unit distance.
  return dt / s->h;
}

double skier_course_x(double s, Direction direction) {
  const std::array<Point2, kBuoys> buoys = skier_buoys(direction);
  // Knots: centre at the entrance gate, each buoy's side, centre at the exit gate.
  std::array<double, kBuoys + 2> at{};
  std::array<double, kBuoys + 2> x{};
  at[0] = 0;
  x[0] = kReferenceX;
  for (int i = 0; i < kBuoys; ++i) {
    at[static_cast<std::size_t>(i + 1)] = kFirstBuoy + kBuoySpacing * i;
    x[static_cast<std::size_t>(i + 1)] = buoys[static_cast<std::size_t>(i)].x;
  }
  at[kBuoys + 1] = kCourseLength;
  x[kBuoys + 1] = kReferenceX;
  if (s <= 0 || s >= kCourseLength) return kReferenceX;
  std::size_t i = 0;
  while (s > at[i + 1]) ++i;
  const double t = (s - at[i]) / (at[i + 1] - at[i]);
  // The cosine ease has zero slope at both ends of the segment, so the path levels off at each
  // buoy side; t = 0.5 gives halfway.
  const double ease = 0.5 - 0.5 * std::cos(t * 3.14159265358979323846);
  return x[i] + (x[i + 1] - x[i]) * ease;
}

}  // namespace pathvane::render
