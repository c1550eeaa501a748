#pragma once
// The pass's verdict with the precision of its figures: each limit is within, exceeded,
// or too close to call when the limit lies within the figure plus or minus its
// uncertainty; and the lines the report adds after its buoy blocks.
//
// Everything is compared on whole millimetres, like the report's warnings: the figure as
// printed and its uncertainty rounded up to whole centimetres, as printed. With no
// uncertainty the calls agree with the warnings: exceeded exactly where the report warns.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/uncertainty.h"

namespace pathvane {

enum class LimitCall {
  Within,    // even the figure plus its uncertainty does not exceed the limit
  Exceeded,  // even the figure minus its uncertainty exceeds it
  TooClose,  // the limit lies within the figure plus or minus its uncertainty
};

// A figure (mm), its uncertainty (mm) and a limit (mm) that the figure must not exceed.
LimitCall call_limit(long long value_mm, long long uncertainty_mm, long long limit_mm);

struct BuoyCalls {
  std::optional<long long> uncertainty_mm;             // of dev(b); nothing when unknown
  std::optional<long long> cumulative_uncertainty_mm;  // of cum(b)
  LimitCall buoy = LimitCall::TooClose;
  LimitCall cumulative = LimitCall::TooClose;
  bool too_close() const {
    return buoy == LimitCall::TooClose || cumulative == LimitCall::TooClose;
  }
};

enum class PassCall { Within, OutOfTolerance, TooClose };

struct PassVerdict {
  std::array<BuoyCalls, kBuoyCount> buoys{};  // buoy b at index b - 1
  PassCall call = PassCall::TooClose;
  std::vector<int> too_close_buoys;  // the buoys with a limit too close to call, in order
};

// Calls every limit of the pass. A buoy without a sample, or whose uncertainty is not
// known, cannot be settled: its own limit and the cumulative limits from it on are too
// close to call. Out of tolerance wins over too close to call.
PassVerdict judge_pass(const std::array<BuoyVerdict, kBuoyCount>& buoys,
                       const PassUncertainty& uncertainty);

// "Buoy b Uncertainty: +/- x.xx m" for each buoy ("no sample" or "unknown" in place of
// the figure where there is none), then the verdict line; each ending in CR LF.
std::string verdict_lines(const std::array<BuoyVerdict, kBuoyCount>& buoys,
                          const PassVerdict& verdict);

// The verdict line alone, without line end.
std::string verdict_text(const PassVerdict& verdict);

inline constexpr const char* kVerdictWithin = "VERDICT: PATH WITHIN TOLERANCE";
inline constexpr const char* kVerdictOut = "VERDICT: PATH OUT OF TOLERANCE";
inline constexpr const char* kVerdictTooClose =
    "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys ";

}  // namespace pathvane
