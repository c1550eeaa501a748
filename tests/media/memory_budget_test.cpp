// The cache budget: one whole keyframe interval of the file, at least 256 MiB, at most a
// quarter of the machine's memory, never below 32 MiB.
#include "media/memory_budget.h"

#include <gtest/gtest.h>

namespace pathvane {
namespace {

constexpr std::uint64_t MiB = 1 << 20;
constexpr std::uint64_t GiB = MiB << 10;

TEST(CacheBudget, OneKeyframeIntervalWithinAShareOfTheMachine) {
  const std::size_t sd = 720 * 480 * 3 / 2;           // 0.5 MB a picture
  const std::size_t hd = 1920 * 1080 * 3 / 2;         // 3.1 MB
  const std::size_t uhd = 3840 * 2160 * 3 / 2;        // 12.4 MB
  const std::size_t uhd10 = std::size_t{3840} * 2160 * 3;  // 10-bit: 24.9 MB
  struct Case {
    const char* what;
    std::size_t picture;
    long long interval;
    std::uint64_t memory;
    std::uint64_t budget;
  } cases[] = {
      {"SD, short interval: the base", sd, 12, 16 * GiB, 256 * MiB},
      {"SD, every picture a keyframe", sd, 1, 16 * GiB, 256 * MiB},
      {"HD, 60 frames: 64 pictures fit in the base", hd, 60, 16 * GiB, 256 * MiB},
      {"HD, 250 frames", hd, 250, 16 * GiB, 254 * std::uint64_t{hd}},
      {"4K, 60 frames", uhd, 60, 16 * GiB, 64 * std::uint64_t{uhd}},
      {"4K 10-bit, 60 frames", uhd10, 60, 16 * GiB, 64 * std::uint64_t{uhd10}},
      {"4K, 60 frames on 2 GiB: a quarter", uhd, 60, 2 * GiB, 512 * MiB},
      {"SD on 512 MiB: a quarter, below the base", sd, 12, 512 * MiB, 128 * MiB},
      {"on 64 MiB: never below 32 MiB", sd, 12, 64 * MiB, 32 * MiB},
      {"memory not known: no share", uhd, 60, 0, 64 * std::uint64_t{uhd}},
      {"one keyframe in a whole long file", uhd, 20'000'000, 16 * GiB, 4 * GiB},
      {"a picture of no size", 0, 60, 16 * GiB, 256 * MiB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cache_budget(c.picture, c.interval, c.memory), c.budget) << c.what;
  }
}

TEST(CacheBudget, ThisMachineHasSomeMemory) {
  // Any machine that runs the tests has more than 64 MiB.
  EXPECT_GT(physical_memory(), 64 * MiB);
}

}  // namespace
}  // namespace pathvane
