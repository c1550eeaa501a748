/*
 * Builds each kind's fixture video on its first request and caches it by kind in a function-local
 * map, beside a temporary folder; both last until the program exits.
 */
#include "support/standard_fixtures.h"

#include <map>

#include "support/temp_folder.h"

namespace pathvane::testing {

const FixtureVideo& standard_fixture(FixtureKind kind) {
  static TempFolder folder;
  static std::map<FixtureKind, FixtureVideo> made;
  auto it = made.find(kind);
  if (it == made.end()) {
    FixtureOptions options;
    options.kind = kind;
    options.frames = 100;
    options.keyframe_interval = 12;
    if (kind == FixtureKind::MjpegDropsAvi) options.dropped = {5, 6, 20, 47, 98};
    const auto file = folder / (fixture_name(kind) + fixture_extension(kind));
    // The returned reference points into the map, and std::map does not move its elements when
    // others are inserted, so earlier references stay valid.
    it = made.emplace(kind, write_fixture_video(file, options)).first;
  }
  return it->second;
}

}  // namespace pathvane::testing
