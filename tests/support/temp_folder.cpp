/*
 * Creates a folder with a random name under the system temporary directory and removes it with all
 * its contents on destruction; also reads a whole file as bytes.
 */
#include "support/temp_folder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pathvane::testing {

// A folder of a new random name, made by this object alone (on every system).
TempFolder::TempFolder() {
  // A single generator, seeded once, serves every TempFolder; each name takes its low 48 bits as
  // 12 hex digits.
  static std::mt19937_64 random_source{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[40];
    std::snprintf(name, sizeof name, "pathvane-test-%012llx",
                  static_cast<unsigned long long>(random_source() & 0xFFFFFFFFFFFFull));
    std::error_code ec;
    // create_directory returns false without an error when the name exists, so a clash retries
    // with a new name up to 100 times, while any real error throws at once.
    if (std::filesystem::create_directory(base / name, ec)) {
      path_ = base / name;
      return;
    }
    if (ec) throw std::runtime_error("no temporary folder in " + base.string() + ": " + ec.message());
  }
  throw std::runtime_error("no free temporary folder name in " + base.string());
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are ignored, so the destructor never throws, and a folder that cannot be fully removed
  // is left behind.
  std::filesystem::remove_all(path_, ignored);
}

std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing file leaves the stream failed, so both iterators compare equal at once and the
  // result is empty.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pathvane::testing
