// libFuzzer target for the setup data file reader. Any input must either be refused with
// a message or read to values that write back to a file which reads again to the same
// text; the check of its coefficients against its points must answer for any values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pathvane::SetupFileRead read = pathvane::parse_setup_file(text);
  if (!read.setup) {
    if (read.error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  // Whatever the numbers, the check of the coefficients against the points answers.
  (void)pathvane::coefficients_mismatch(*read.setup);
  const std::string written = pathvane::format_setup_file(*read.setup);
  const pathvane::SetupFileRead again = pathvane::parse_setup_file(written);
  if (!again.setup) std::abort();
  if (pathvane::format_setup_file(*again.setup) != written) std::abort();
  return 0;
}
