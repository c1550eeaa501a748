/*
 * Reads a file's identity with stat on Unix-like systems and with std::filesystem elsewhere, and
 * gives nothing when the file cannot be queried.
 */
#include "platform/file_identity.h"

#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace pathvane {

std::optional<FileIdentity> identity_of(const std::filesystem::path& file) {
  FileIdentity id;
#if defined(__unix__) || defined(__APPLE__)
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.number = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uintmax_t>(st.st_size);
#if defined(__APPLE__)
  // Seconds and nanoseconds are folded into one count of nanoseconds. For example, 5 s and 250 ns
  // gives 5000000250.
  id.changed_ns = st.st_mtimespec.tv_sec * 1000000000LL + st.st_mtimespec.tv_nsec;
  id.status_changed_ns = st.st_ctimespec.tv_sec * 1000000000LL + st.st_ctimespec.tv_nsec;
#else
  id.changed_ns = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  id.status_changed_ns = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
#endif
#else
  // Without stat, only the size and time of last write are filled in. Device, number and status
  // time stay 0, and changed_ns holds the file clock's tick count in that clock's own unit.
  std::error_code ec;
  id.size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  const auto changed = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  id.changed_ns = changed.time_since_epoch().count();
#endif
  return id;
}

}  // namespace pathvane
