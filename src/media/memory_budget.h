#pragma once
// How many bytes of decoded pictures the decoder keeps for stepping back.
//
// The rule: at least 256 MiB; more when one whole keyframe interval of the file (its
// longest, plus the pictures a threaded decoder holds in flight) needs more, so that
// stepping back anywhere inside an interval never decodes it twice; but never more than a
// quarter of the machine's physical memory, and never less than 32 MiB. A 60-frame
// interval of a 3840 x 2160 8-bit 4:2:0 file (12.4 MB a picture) asks for about 830 MB.
#include <cstddef>
#include <cstdint>

namespace pathvane {

inline constexpr std::size_t kBaseCacheBytes = std::size_t{256} << 20;
inline constexpr std::size_t kLeastCacheBytes = std::size_t{32} << 20;
// Pictures held besides the interval: those in flight in a threaded decoder and the
// picture on either side of the interval.
inline constexpr long long kPicturesBesideInterval = 4;

// The machine's physical memory in bytes; 0 when it cannot be told.
std::uint64_t physical_memory();

// The cache budget for pictures of picture_bytes each, in a file whose longest keyframe
// interval is `interval` pictures, on a machine with physical_memory bytes (0: not
// known, then no share applies beyond the base).
std::size_t cache_budget(std::size_t picture_bytes, long long interval,
                         std::uint64_t physical_memory);

}  // namespace pathvane
