// render_pass: renders a synthetic slalom pass video with its truth files (see --help and
// the README's "Sample pass" section).
#include <cstdio>
#include <string>
#include <vector>

#include "render_pass/output.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
  using namespace pathvane::render;
  // FFmpeg's notes (such as the one on full-range pixel formats) are not for the user;
  // its errors reach the user through our own messages.
  av_log_set_level(AV_LOG_FATAL);
  const ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "render_pass: %s\n", parsed.error.c_str());
    return 2;
  }
  const RenderResult result = render_pass(parsed.options);
  if (!result.ok) {
    std::fprintf(stderr, "render_pass: %s\n", result.error.c_str());
    return 1;
  }
  return 0;
}
