/*
 * Reads the machine's physical memory through each platform's own query and turns a picture size
 * and keyframe interval into a byte budget for the decoded-picture cache. cache_budget takes the
 * memory size as an argument, so it does not query the system itself.
 */
#include "media/memory_budget.h"

#include <algorithm>
#include <limits>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#else
#include <unistd.h>
#endif

namespace pathvane {

std::uint64_t physical_memory() {
#if defined(_WIN32)
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // dwLength must be set before the call; a failed call gives 0, which cache_budget treats as
  // unknown memory.
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#elif defined(__APPLE__)
  std::uint64_t bytes = 0;
  std::size_t size = sizeof bytes;
  int name[2] = {CTL_HW, HW_MEMSIZE};
  return sysctl(name, 2, &bytes, &size, nullptr, 0) == 0 ? bytes : 0;
#else
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 on failure; either query failing or giving zero makes the result 0.
  if (pages <= 0 || page_size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
#endif
}

std::size_t cache_budget(std::size_t picture_bytes, long long interval,
                         std::uint64_t physical_memory) {
  // kMost is the largest size_t held in 64 bits, so the final clamp also holds where size_t is
  // 32-bit.
  constexpr std::uint64_t kMost = std::numeric_limits<std::size_t>::max();
  // An interval of 0 or below counts as 1, so a 1920 x 1080 4:2:0 file (3,110,400 bytes a picture)
  // with interval 0 asks for 5 pictures.
  const std::uint64_t pictures =
      static_cast<std::uint64_t>(std::max(1LL, interval) + kPicturesBesideInterval);
  // Saturating: a file of absurd size must not wrap the product.
  const std::uint64_t stretch = picture_bytes != 0 && pictures > kMost / picture_bytes
                                    ? kMost
                                    : pictures * picture_bytes;
  std::uint64_t budget = std::max<std::uint64_t>(kBaseCacheBytes, stretch);
  if (physical_memory > 0) budget = std::min(budget, physical_memory / 4);
  // The floor comes after the quarter cap and wins: a 64 MiB machine caps at 16 MiB, then rises to
  // 32 MiB.
  budget = std::max<std::uint64_t>(budget, kLeastCacheBytes);
  return static_cast<std::size_t>(std::min(budget, kMost));
}

}  // namespace pathvane
