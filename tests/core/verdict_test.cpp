/*
 * Tests the pass verdict end to end: call_limit sorts a signed deviation with its uncertainty
 * against a limit, figures builds the per-buoy warnings and running sums the report holds, and
 * judge_pass turns those and a PassUncertainty into per-limit calls and a pass call. verdict_text
 * gives the single verdict line and verdict_lines the per-buoy uncertainty lines plus the verdict.
 * Each case runs in that order: figures, then judge_pass, then the text.
 */
#include "core/verdict.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pathvane {
namespace {

// The cases fix the bands: Within while value plus uncertainty stays at or under the limit,
// Exceeded only once value minus uncertainty is over it, TooClose in between. For example, 171
// with 30 reaches 201 and is TooClose, and 231 with 30 is still 201 at its lowest and is Exceeded.
TEST(VerdictTest, ALimitIsWithinExceededOrTooCloseToCall) {
  const struct {
    long long value, uncertainty, limit;
    LimitCall call;
  } cases[] = {
      {190, 0, 200, LimitCall::Within},
      {200, 0, 200, LimitCall::Within},  // the limit itself is not exceeded
      {201, 0, 200, LimitCall::Exceeded},
      {170, 30, 200, LimitCall::Within},  // at most 200
      {171, 30, 200, LimitCall::TooClose},
      {200, 30, 200, LimitCall::TooClose},
      {230, 30, 200, LimitCall::TooClose},  // at least 200: not beyond the limit
      {231, 30, 200, LimitCall::Exceeded},
      {-300, 30, 200, LimitCall::Within},  // away from the buoy never exceeds
      {330, 20, 350, LimitCall::Within},
      {340, 20, 350, LimitCall::TooClose},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_limit(c.value, c.uncertainty, c.limit), c.call)
        << c.value << " +/- " << c.uncertainty << " against " << c.limit;
  }
}

// Buoy figures as the report evaluates them (millimetres, signed towards the buoy).
std::array<BuoyVerdict, kBuoyCount> figures(std::array<std::optional<long long>, kBuoyCount> mm) {
  // Missing samples leave has_sample and both warnings false but still carry the running sum
  // forward, so cumulative_mm after a gap equals the sum before it. Both warnings use a strict
  // greater-than, matching the limit itself counting as not exceeded.
  std::array<BuoyVerdict, kBuoyCount> v{};
  long long cumulative = 0;
  for (std::size_t i = 0; i < kBuoyCount; ++i) {
    if (mm[i]) {
      v[i].has_sample = true;
      v[i].deviation_mm = *mm[i];
      cumulative += *mm[i];
      v[i].buoy_warning = *mm[i] > kBuoyLimitMm;
      v[i].cumulative_warning = cumulative > kCumulativeLimitMm[i];
    }
    v[i].cumulative_mm = cumulative;
  }
  return v;
}

// The same uncertainty (metres) for every buoy and for every cumulative sum.
PassUncertainty flat(double buoy, double cumulative) {
  // Values are in metres, and judge_pass works in whole millimetres, so the same figure applies to
  // each limit of the pass.
  PassUncertainty u;
  for (std::size_t i = 0; i < kBuoyCount; ++i) {
    u.buoys[i].known = true;
    u.buoys[i].total = buoy;
    u.cumulative[i] = cumulative;
  }
  return u;
}

struct PassCase {
  const char* what;
  std::array<std::optional<long long>, kBuoyCount> mm;
  PassUncertainty uncertainty;
  std::string verdict;
};

// Lets gtest show a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const PassCase& c, std::ostream* os) {
  *os << c.what;
}

class PassVerdictTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassVerdictTest, GivesTheVerdictLine) {
  const PassCase& c = GetParam();
  EXPECT_EQ(verdict_text(judge_pass(figures(c.mm), c.uncertainty)), c.verdict);
}

const std::string kTooClose = "VERDICT: TOO CLOSE TO CALL AT THIS CAMERA'S RESOLUTION - see buoys ";

// Builds the uncertainty a pass has when one buoy's uncertainty cannot be found.
PassUncertainty with_unknown_buoy(std::size_t index) {
  PassUncertainty u = flat(0.01, 0.02);
  u.buoys[index].known = false;
  // A sum includes every buoy up to its index, so from the unknown buoy on no cumulative
  // uncertainty can be known. With index 1 this leaves buoys 2 to 6 open, as the case below
  // expects.
  for (std::size_t i = index; i < kBuoyCount; ++i) u.cumulative[i].reset();
  return u;
}

// In the cum(3) cases, 100 + 60 + 180 gives 340, which against the 350 limit of the first test is
// TooClose with 20 mm and Within with 10 mm. Buoys named in a too-close line are listed in order,
// and any OutOfTolerance call outranks them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassVerdictTest,
    ::testing::Values(PassCase{"all clear by more than the uncertainty",
                               {30, -20, 100, -150, 100, -50},
                               flat(0.02, 0.03),
                               "VERDICT: PATH WITHIN TOLERANCE"},
                      PassCase{"a buoy beyond its limit by more than the uncertainty",
                               {30, -20, 250, -150, 100, -50},
                               flat(0.02, 0.03),
                               "VERDICT: PATH OUT OF TOLERANCE"},
                      PassCase{"a buoy within its uncertainty of the limit",
                               {30, -20, 190, -150, 100, -50},
                               flat(0.02, 0.03),
                               kTooClose + "3"},
                      PassCase{"cum(3) 340 with 20 mm: too close, though each buoy is clear",
                               {100, 60, 180, -150, 100, -50},
                               flat(0.02, 0.02),
                               kTooClose + "3"},
                      PassCase{"the same cum(3) with 10 mm is within",
                               {100, 60, 180, -150, 100, -50},
                               flat(0.02, 0.01),
                               "VERDICT: PATH WITHIN TOLERANCE"},
                      PassCase{"two buoys too close, named in order",
                               {185, -200, 30, 10, 190, -100},
                               flat(0.02, 0.03),
                               kTooClose + "1, 5"},
                      PassCase{"out of tolerance wins over too close",
                               {185, -200, 30, 10, 260, -100},
                               flat(0.02, 0.03),
                               "VERDICT: PATH OUT OF TOLERANCE"},
                      PassCase{"exceeded, but by less than the uncertainty: too close",
                               {30, -20, 215, -150, 100, -50},
                               flat(0.02, 0.03),
                               kTooClose + "3"},
                      PassCase{"a cumulative limit exceeded beyond its uncertainty",
                               {150, 150, 0, 0, 0, 0},
                               flat(0.01, 0.01),
                               "VERDICT: PATH OUT OF TOLERANCE"},
                      PassCase{"a buoy without sample leaves its limits and the sums after it open",
                               {30, -20, std::nullopt, -150, 100, -50},
                               flat(0.02, 0.03),
                               kTooClose + "3, 4, 5, 6"},
                      PassCase{"a missing last buoy",
                               {30, -20, 100, -150, 100, std::nullopt},
                               flat(0.02, 0.03),
                               kTooClose + "6"},
                      PassCase{"a buoy whose uncertainty is not known",
                               {30, -20, 100, -150, 100, -50},
                               with_unknown_buoy(1),
                               kTooClose + "2, 3, 4, 5, 6"},
                      PassCase{"no sample anywhere",
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt},
                               PassUncertainty{},
                               kTooClose + "1, 2, 3, 4, 5, 6"},
                      PassCase{"out of tolerance before a missing buoy still wins",
                               {250, -20, std::nullopt, -150, 100, -50},
                               flat(0.02, 0.03),
                               "VERDICT: PATH OUT OF TOLERANCE"}),
    [](const ::testing::TestParamInfo<PassCase>& info) {
      // Case descriptions contain spaces and punctuation that gtest names reject, so the index
      // names each case.
      return "case" + std::to_string(info.index);
    });

// Without uncertainty the verdict says what the warnings say: out of tolerance exactly
// when the report warns somewhere, within otherwise; and each limit's call matches its
// warning. Checked on many passes around the limits.
TEST(VerdictTest, WithoutUncertaintyAgreesWithTheWarnings) {
  // The fixed seed makes every run check the same 2000 passes. The range straddles the 200 mm buoy
  // limit and lets running sums cross the cumulative limits too.
  std::mt19937 random(17);
  std::uniform_int_distribution<long long> mm(-120, 230);
  for (int pass = 0; pass < 2000; ++pass) {
    std::array<std::optional<long long>, kBuoyCount> values;
    for (auto& v : values) v = mm(random);
    const auto buoys = figures(values);
    // With zero uncertainty the TooClose band is empty, so each limit must be Within or Exceeded
    // exactly as the strict-greater warning says.
    const PassVerdict verdict = judge_pass(buoys, flat(0, 0));
    bool warned = false;
    for (std::size_t i = 0; i < kBuoyCount; ++i) {
      const BuoyCalls& calls = verdict.buoys[i];
      EXPECT_EQ(calls.buoy == LimitCall::Exceeded, buoys[i].buoy_warning);
      EXPECT_EQ(calls.cumulative == LimitCall::Exceeded, buoys[i].cumulative_warning);
      EXPECT_FALSE(calls.too_close());
      warned = warned || buoys[i].buoy_warning || buoys[i].cumulative_warning;
    }
    EXPECT_EQ(verdict.call, warned ? PassCall::OutOfTolerance : PassCall::Within);
    // Stops at the first failing pass so one fault does not repeat for every remaining pass.
    if (testing::Test::HasFailure()) break;
  }
}

TEST(VerdictTest, CallsUseTheUncertaintyAsPrinted) {
  // 0.0101 m prints as 0.02: 181 mm is then too close to the 200 mm limit (with 0.0101
  // itself it would be within).
  const PassVerdict verdict = judge_pass(figures({181, 0, 0, 0, 0, 0}), flat(0.0101, 0.0101));
  EXPECT_EQ(verdict.buoys[0].uncertainty_mm, 20);
  EXPECT_EQ(verdict.buoys[0].buoy, LimitCall::TooClose);
  // Buoy 2's running sum carries the same rounded 20 mm.
  EXPECT_EQ(verdict.buoys[1].cumulative_uncertainty_mm, 20);
}

TEST(VerdictTest, AppendedLinesByteForByte) {
  // The cases pin the rounding up to hundredths: 0.0146 prints as 0.02, 0.1451 as 0.15 and 1.234
  // as 1.24.
  PassUncertainty u = flat(0.0146, 0.03);
  u.buoys[1].total = 0.1451;
  u.buoys[3].known = false;
  for (std::size_t i = 3; i < kBuoyCount; ++i) u.cumulative[i].reset();
  u.buoys[5].total = 1.234;
  // Buoy 3 has no sample, so its line says so even though its uncertainty is known. Buoy 4 is
  // marked unknown. Buoy 5 at 260 mm exceeds the limit by more than its 20 mm, which makes the
  // pass out of tolerance despite the open limits. Every line ends in CR LF.
  const auto buoys = figures({30, 20, std::nullopt, -150, 260, -50});
  EXPECT_EQ(verdict_lines(buoys, judge_pass(buoys, u)),
            "Buoy 1 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 2 Uncertainty: +/- 0.15 m\r\n"
            "Buoy 3 Uncertainty: no sample\r\n"
            "Buoy 4 Uncertainty: unknown\r\n"
            "Buoy 5 Uncertainty: +/- 0.02 m\r\n"
            "Buoy 6 Uncertainty: +/- 1.24 m\r\n"
            "VERDICT: PATH OUT OF TOLERANCE\r\n");
}

}  // namespace
}  // namespace pathvane
