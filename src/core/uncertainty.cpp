#include "core/uncertainty.h"

#include <algorithm>
#include <cmath>

#include "core/report.h"

namespace pathvane {
namespace {

constexpr std::size_t kMarks = 4;
constexpr std::size_t kMoves = 2 * kMarks;  // each mark across and along the picture

// Uncertainties beyond this many metres say only that the set-up is unusable.
constexpr double kLargestUsable = 1e6;

std::size_t index(int buoy) {
  return static_cast<std::size_t>(buoy - 1);
}

// The mean course x of a buoy's points through coefficients c; nothing when one of them
// has no image.
std::optional<double> mean_course_x(const Coefficients& c,
                                    const std::vector<PicturePoint>& points) {
  double sum = 0;
  for (const PicturePoint& p : points) {
    const auto mapped = screen_to_course(c, p.x, p.y);
    if (!mapped) return std::nullopt;
    sum += mapped->x;
  }
  return sum / static_cast<double>(points.size());
}

// (d): the standard error of the mean of the stored values, from three values on.
double spread_of(const std::vector<double>& stored) {
  const auto n = static_cast<double>(stored.size());
  if (stored.size() < static_cast<std::size_t>(kSpreadMinimumSamples)) return 0;
  double mean = 0;
  for (double v : stored) mean += v;
  mean /= n;
  double squares = 0;
  for (double v : stored) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / (n - 1)) / std::sqrt(n);
}

// How one gate-mark move changes each buoy's mean deviation, for the move made in both
// senses: shift[sense][buoy index]. Buoys without readings stay 0.
struct MoveEffect {
  std::array<std::array<double, kBuoyCount>, 2> shift{};
};

struct MoveEffects {
  std::array<MoveEffect, kMoves> moves{};
  // Per buoy: its points have an image under the marks and under every move.
  std::array<bool, kBuoyCount> mapped{};
};

// The eight moves; nothing when the marks cannot be solved again.
std::optional<MoveEffects> move_effects(const std::array<CalibrationPoint, 5>& gate,
                                        const std::array<BuoyReadings, kBuoyCount>& readings,
                                        double half_step) {
  const SolveResult base = solve_calibration(gate);
  if (!base.solved) return std::nullopt;
  MoveEffects effects;
  std::array<double, kBuoyCount> base_mean{};
  for (std::size_t b = 0; b < kBuoyCount; ++b) {
    if (readings[b].points.empty()) continue;
    const auto mean = mean_course_x(base.coefficients, readings[b].points);
    effects.mapped[b] = mean.has_value();
    base_mean[b] = mean.value_or(0);
  }
  for (std::size_t mark = 1; mark <= kMarks; ++mark) {
    for (int axis = 0; axis < 2; ++axis) {
      MoveEffect& effect = effects.moves[(mark - 1) * 2 + static_cast<std::size_t>(axis)];
      for (int sense = 0; sense < 2; ++sense) {
        std::array<CalibrationPoint, 5> moved = gate;
        const double by = sense == 0 ? half_step : -half_step;
        (axis == 0 ? moved[mark].screen_x : moved[mark].screen_y) += by;
        const SolveResult solved = solve_calibration(moved);
        if (!solved.solved) return std::nullopt;
        for (std::size_t b = 0; b < kBuoyCount; ++b) {
          if (!effects.mapped[b]) continue;
          const auto mean = mean_course_x(solved.coefficients, readings[b].points);
          if (!mean) {
            effects.mapped[b] = false;
            continue;
          }
          effect.shift[static_cast<std::size_t>(sense)][b] = *mean - base_mean[b];
        }
      }
    }
  }
  return effects;
}

// The calibration part of a signed sum of buoy figures (weights per buoy): for each move
// the larger change of the sum over its two senses, then the root of the sum of squares.
double calibration_part(const MoveEffects& effects, const std::array<double, kBuoyCount>& weights) {
  double squares = 0;
  for (const MoveEffect& effect : effects.moves) {
    double largest = 0;
    for (const auto& shift : effect.shift) {
      double change = 0;
      for (std::size_t b = 0; b < kBuoyCount; ++b) change += weights[b] * shift[b];
      largest = std::max(largest, std::fabs(change));
    }
    squares += largest * largest;
  }
  return std::sqrt(squares);
}

// (e): how each buoy's mean moves when the lens's k moves by its standard error, the
// larger of the two senses: shift[sense][buoy index]; no change without a corrected lens
// or with an exact one. Nothing when the readings cannot be mapped through it.
std::optional<MoveEffect> lens_effect(const std::array<CalibrationPoint, 5>& gate,
                                      const std::array<BuoyReadings, kBuoyCount>& readings,
                                      const SetupLens& lens) {
  MoveEffect effect;
  if (lens.state != SetupLens::State::Corrected || lens.k_error == 0) return effect;
  auto mean_through = [&](double k, std::size_t b) -> std::optional<double> {
    Calibration c;
    c.points = gate;
    SetupLens moved = lens;
    moved.k = k;
    if (!c.set_lens(moved)) return std::nullopt;
    double sum = 0;
    for (const PicturePoint& p : readings[b].points) {
      const auto mapped = c.picture_to_course(p.x, p.y);
      if (!mapped) return std::nullopt;
      sum += mapped->x;
    }
    return sum / static_cast<double>(readings[b].points.size());
  };
  for (std::size_t b = 0; b < kBuoyCount; ++b) {
    if (readings[b].points.empty()) continue;
    const auto base = mean_through(lens.k, b);
    for (int sense = 0; sense < 2; ++sense) {
      const auto moved = mean_through(lens.k + (sense == 0 ? 1 : -1) * lens.k_error, b);
      if (!base || !moved) return std::nullopt;
      effect.shift[static_cast<std::size_t>(sense)][b] = *moved - *base;
    }
  }
  return effect;
}

// The larger change of a signed sum of buoy figures over the two senses of one move.
double larger_change(const MoveEffect& effect, const std::array<double, kBuoyCount>& weights) {
  double largest = 0;
  for (const auto& shift : effect.shift) {
    double change = 0;
    for (std::size_t b = 0; b < kBuoyCount; ++b) change += weights[b] * shift[b];
    largest = std::max(largest, std::fabs(change));
  }
  return largest;
}

bool usable(double metres) {
  return std::isfinite(metres) && metres >= 0 && metres < kLargestUsable;
}

}  // namespace

std::optional<double> half_step_span(const Coefficients& c, PicturePoint p, double step_twips) {
  const double half = step_twips / 2;
  const auto at = screen_to_course(c, p.x, p.y);
  const auto right = screen_to_course(c, p.x + half, p.y);
  const auto left = screen_to_course(c, p.x - half, p.y);
  if (!at || !right || !left) return std::nullopt;
  const double span = std::max(std::fabs(right->x - at->x), std::fabs(at->x - left->x));
  if (!std::isfinite(span)) return std::nullopt;
  return span;
}

std::optional<double> lateral_span(const Coefficients& c, double course_x, double course_y,
                                   double width_twips) {
  const auto at = course_to_screen(c, course_x, course_y);
  if (!at) return std::nullopt;
  const auto right = screen_to_course(c, at->x + width_twips / 2, at->y);
  const auto left = screen_to_course(c, at->x - width_twips / 2, at->y);
  if (!right || !left) return std::nullopt;
  const double span = std::fabs(right->x - left->x);
  if (!std::isfinite(span)) return std::nullopt;
  return span;
}

PassUncertainty pass_uncertainty(const std::array<CalibrationPoint, 5>& gate,
                                 const Coefficients& in_use,
                                 const std::array<BuoyReadings, kBuoyCount>& readings,
                                 bool towards_camera, double step_twips,
                                 const CalibrationEvidence& evidence) {
  PassUncertainty result;
  const double mark_step = evidence.mark_step_twips > 0 ? evidence.mark_step_twips : step_twips;
  // The found buoys' residual is a distance on the picture; a mark moved across or along
  // it takes that direction's share, a root of two less (the residuals lie about evenly
  // in both directions).
  const double residual_per_axis = evidence.buoy_rms_twips.value_or(0) / std::sqrt(2.0);
  const double mark_move = std::hypot(mark_step / 2, residual_per_axis);
  const auto effects = move_effects(gate, readings, mark_move);
  const auto lens = lens_effect(gate, readings, evidence.lens);
  const bool lens_known = lens.has_value();

  // Each buoy on its own.
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyReadings& r = readings[index(b)];
    BuoyUncertainty& u = result.buoys[index(b)];
    if (r.points.empty() || r.stored.empty() || !effects || !effects->mapped[index(b)] ||
        !lens_known)
      continue;
    double placing = 0, sway = 0;
    bool mapped = true;
    for (std::size_t i = 0; i < r.points.size() && mapped; ++i) {
      const PicturePoint& p = r.points[i];
      const auto span = half_step_span(in_use, p, step_twips);
      const double error = i < r.sway_twips.size() ? r.sway_twips[i] : 0.0;
      const auto moved =
          error > 0 ? half_step_span(in_use, p, 2 * kSwayErrorFactor * error) : 0.0;
      mapped = span && moved;
      if (!mapped) break;
      placing = std::max(placing, *span);
      sway = std::max(sway, *moved);
    }
    if (!mapped) continue;
    std::array<double, kBuoyCount> only{};
    only[index(b)] = 1;
    u.placing = placing;
    u.calibration = calibration_part(*effects, only);
    u.rounding = kRounding;
    u.spread = spread_of(r.stored);
    u.lens = lens ? larger_change(*lens, only) : 0;
    u.sway = sway;
    u.total = u.placing + u.rounding + u.spread + std::hypot(u.calibration, u.lens, u.sway);
    u.known = usable(u.total);
  }

  // The cumulative sums, over the buoys with readings.
  std::array<double, kBuoyCount> weights{};
  double independent_squares = 0;
  bool all_known = effects.has_value();
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyReadings& r = readings[index(b)];
    const BuoyUncertainty& u = result.buoys[index(b)];
    const bool has_readings = !r.points.empty() || !r.stored.empty();
    if (has_readings) {
      if (!u.known) all_known = false;
      weights[index(b)] = towards_buoy_sign(b, towards_camera);
      const double own = u.placing + u.rounding + u.spread + u.sway;
      independent_squares += own * own;
    }
    if (!all_known) continue;
    const double total = std::sqrt(independent_squares) + calibration_part(*effects, weights) +
                         (lens ? larger_change(*lens, weights) : 0);
    if (usable(total))
      result.cumulative[index(b)] = total;
    else
      all_known = false;
  }
  return result;
}

PassUncertainty pass_uncertainty(const RunState& state, double step_twips) {
  std::array<BuoyReadings, kBuoyCount> readings;
  for (const Sample& s : state.samples) {
    if (s.buoy < 1 || s.buoy > kBuoyCount) continue;
    readings[index(s.buoy)].points.push_back({s.line_x, s.guide_y});
    readings[index(s.buoy)].sway_twips.push_back(s.camera_shift ? s.camera_shift->error_twips
                                                                : 0.0);
  }
  // Stored values without recorded points (or the reverse) cannot be weighed: that
  // buoy's uncertainty stays unknown.
  for (int b = 1; b <= kBuoyCount; ++b) {
    BuoyReadings& r = readings[index(b)];
    for (int c = 1; c <= state.buoys.count(b); ++c) r.stored.push_back(state.buoys.deviation(b, c));
  }
  CalibrationEvidence evidence;
  evidence.mark_step_twips = state.calibration.mark_step_twips();
  evidence.buoy_rms_twips = state.calibration.buoy_rms_twips;
  evidence.lens = state.calibration.lens;
  return pass_uncertainty(state.calibration.points, state.calibration.coefficients, readings,
                          state.details.towards_camera, step_twips, evidence);
}

std::optional<long long> uncertainty_mm(double metres) {
  if (!usable(metres)) return std::nullopt;
  // Whole centimetres, up; the binary noise below a nanometre is not a centimetre more.
  const double cm = std::ceil(metres * 100 - 1e-7);
  return static_cast<long long>(std::max(cm, 0.0)) * 10;
}

}  // namespace pathvane
