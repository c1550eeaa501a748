#pragma once
// What tells one file from another on disk, beyond its name: the device and file number
// (a file replaced by another under the same name has another), the size, the time of
// last change and the time its status last changed (which any write moves on, even when
// the time of last change is set back afterwards).
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pathvane {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  std::uintmax_t size = 0;
  std::int64_t changed_ns = 0;         // last change of the contents
  std::int64_t status_changed_ns = 0;  // last change of the contents or the status
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file the name stands for now; nothing when it is not there.
std::optional<FileIdentity> identity_of(const std::filesystem::path& file);

}  // namespace pathvane
