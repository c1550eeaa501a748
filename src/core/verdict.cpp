/*
 * Calls each buoy's own limit and its cumulative limit against the figure's uncertainty, folds
 * those calls into one pass verdict, and renders the per-buoy uncertainty lines and the verdict
 * line. judge_pass fills a PassVerdict that verdict_lines and verdict_text only read, so
 * judge_pass must run first. Uncertainties enter as whole millimetres through uncertainty_mm, and
 * buoy b sits at index b - 1 in every per-buoy array.
 */
#include "core/verdict.h"

namespace pathvane {
namespace {

constexpr const char* kEol = "\r\n";

std::size_t index(int buoy) {
  // Buoys are numbered from 1, so buoy 1 maps to slot 0.
  return static_cast<std::size_t>(buoy - 1);
}

// Whole centimetres (given in millimetres) as metres with two decimals: 20 -> "0.02".
std::string two_decimals(long long millimetres) {
  // Integer division drops the leftover millimetres: 1239 mm gives 123 cm, which prints as "1.23".
  const long long cm = millimetres / 10;
  std::string hundredths = std::to_string(cm % 100);
  // A single-digit remainder is padded: 5 cm gives "5", then "05", and prints as "0.05".
  if (hundredths.size() < 2) hundredths.insert(0, "0");
  return std::to_string(cm / 100) + "." + hundredths;
}

}  // namespace

LimitCall call_limit(long long value_mm, long long uncertainty_mm, long long limit_mm) {
  // Both ends of the band are compared. Figure 3000, uncertainty 100 and limit 2950 give 2900,
  // which is not above 2950, and 3100, which is not at or below it, so the call is TooClose.
  if (value_mm - uncertainty_mm > limit_mm) return LimitCall::Exceeded;
  if (value_mm + uncertainty_mm <= limit_mm) return LimitCall::Within;
  return LimitCall::TooClose;
}

PassVerdict judge_pass(const std::array<BuoyVerdict, kBuoyCount>& buoys,
                       const PassUncertainty& uncertainty) {
  PassVerdict verdict;
  bool settled_so_far = true;  // every buoy up to here has a figure and its uncertainty
  bool out = false;
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyVerdict& v = buoys[index(b)];
    const BuoyUncertainty& u = uncertainty.buoys[index(b)];
    BuoyCalls& calls = verdict.buoys[index(b)];
    if (v.has_sample && u.known) calls.uncertainty_mm = uncertainty_mm(u.total);
    // Once one buoy lacks an uncertainty, no later buoy gets a cumulative call, so those calls
    // keep their TooClose default.
    if (!calls.uncertainty_mm) settled_so_far = false;
    if (calls.uncertainty_mm) {
      calls.buoy = call_limit(v.deviation_mm, *calls.uncertainty_mm, kBuoyLimitMm);
    }
    if (settled_so_far && uncertainty.cumulative[index(b)]) {
      calls.cumulative_uncertainty_mm = uncertainty_mm(*uncertainty.cumulative[index(b)]);
    }
    if (settled_so_far && calls.cumulative_uncertainty_mm) {
      calls.cumulative = call_limit(v.cumulative_mm, *calls.cumulative_uncertainty_mm,
                                    kCumulativeLimitMm[index(b)]);
    }
    if (calls.buoy == LimitCall::Exceeded || calls.cumulative == LimitCall::Exceeded) out = true;
    // A buoy can exceed one limit and be too close on the other. It is still listed here, but the
    // pass is out.
    if (calls.too_close()) verdict.too_close_buoys.push_back(b);
  }
  if (out) {
    verdict.call = PassCall::OutOfTolerance;
  } else if (!verdict.too_close_buoys.empty()) {
    verdict.call = PassCall::TooClose;
  } else {
    verdict.call = PassCall::Within;
  }
  return verdict;
}

std::string verdict_text(const PassVerdict& verdict) {
  switch (verdict.call) {
    case PassCall::Within:
      return kVerdictWithin;
    case PassCall::OutOfTolerance:
      return kVerdictOut;
    case PassCall::TooClose:
      break;
  }
  // Only the too-close case appends buoy numbers. Buoys 3 and 5 give "... see buoys 3, 5".
  std::string text = kVerdictTooClose;
  for (std::size_t i = 0; i < verdict.too_close_buoys.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(verdict.too_close_buoys[i]);
  }
  return text;
}

std::string verdict_lines(const std::array<BuoyVerdict, kBuoyCount>& buoys,
                          const PassVerdict& verdict) {
  std::string lines;
  for (int b = 1; b <= kBuoyCount; ++b) {
    const BuoyCalls& calls = verdict.buoys[index(b)];
    lines += "Buoy " + std::to_string(b) + " Uncertainty: ";
    if (!buoys[index(b)].has_sample) {
      lines += "no sample";
    } else if (!calls.uncertainty_mm) {
      lines += "unknown";
    } else {
      lines += "+/- " + two_decimals(*calls.uncertainty_mm) + " m";
    }
    lines += kEol;
  }
  lines += verdict_text(verdict) + kEol;
  return lines;
}

}  // namespace pathvane
