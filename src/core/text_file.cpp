#include "core/text_file.h"

#include <fcntl.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <random>
#include <system_error>

namespace pathvane {
namespace {

std::string describe(const std::filesystem::path& file, const char* action) {
  if (errno == ENAMETOOLONG || file_name_too_long(file)) return too_long_name_message(file);
  return std::string("could not ") + action + " \"" + file.string() + "\": " +
         std::strerror(errno);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Temporary files are named after the file they replace: its name, ".tmp" and a number
// of up to six digits. A name too long to take that ending is cut short and marked with
// a "~" and a hash of the whole name, so that it still belongs to one file only.
constexpr std::size_t kLongestName = 255;     // bytes in one name of a path (Linux, macOS, Windows)
constexpr std::size_t kTemporaryEnding = 10;  // ".tmp" and six digits

std::string temporary_stem(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  if (name.size() + kTemporaryEnding <= kLongestName) return name;
  char hash[20];
  std::snprintf(hash, sizeof hash, "~%016llx",
                static_cast<unsigned long long>(std::hash<std::string>{}(name)));
  std::size_t keep = kLongestName - kTemporaryEnding - std::strlen(hash);
  // Never cut a UTF-8 character in two.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + hash;
}

std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  static std::mt19937 random_source{std::random_device{}()};
  return file.parent_path() /
         (temporary_stem(file) + ".tmp" + std::to_string(random_source() % 1000000));
}

bool is_temporary_of(const std::string& candidate, const std::string& stem) {
  if (candidate.size() <= stem.size() + 4 || candidate.compare(0, stem.size(), stem) != 0 ||
      candidate.compare(stem.size(), 4, ".tmp") != 0) {
    return false;
  }
  const std::string digits = candidate.substr(stem.size() + 4);
  if (digits.size() > 6) return false;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

}  // namespace

void remove_stale_temporaries(const std::filesystem::path& file) {
  const std::string stem = temporary_stem(file);
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& found = it->path();
    if (is_temporary_of(found.filename().string(), stem) && it->is_regular_file(ec)) {
      stale.push_back(found);
    }
  }
  for (const auto& path : stale) std::filesystem::remove(path, ec);
}

namespace {

// The few calls on a file descriptor a replacement needs, with errno set on failure.
#ifdef _WIN32
int open_new_file(const std::filesystem::path& file) {
  return ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}
long long write_some(int fd, const char* at, std::size_t size) {
  return ::_write(fd, at, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}
int flush_to_disk(int fd) { return ::_commit(fd); }
int close_file(int fd) { return ::_close(fd); }
#else
int open_new_file(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
long long write_some(int fd, const char* at, std::size_t size) { return ::write(fd, at, size); }
int flush_to_disk(int fd) { return ::fsync(fd); }
int close_file(int fd) { return ::close(fd); }
#endif

// Writes all of text to the open descriptor and flushes it to the disk.
bool write_all_and_sync(int fd, const std::string& text) {
  const char* at = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const long long n = write_some(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return flush_to_disk(fd) == 0;
}

// Gives the temporary file the file's name, replacing what stood there, so that the new
// name survives a power cut. Linux: a rename, then the folder flushed (some file systems
// cannot flush a folder; the data of the file itself is on the disk already). Windows: a
// move that returns once the new name is written through to the disk.
std::error_code take_name(const std::filesystem::path& temporary, const std::filesystem::path& file) {
#ifdef _WIN32
  if (::MoveFileExW(temporary.c_str(), file.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
#else
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
  if (ec) return ec;
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return {};
#endif
}

}  // namespace

FileResult append_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) return {false, describe(file, "open")};
  const std::string text = joined(lines);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return {false, describe(file, "write to")};
  return {};
}

FileResult replace_text(const std::filesystem::path& file, const std::string& text) {
  errno = 0;
  if (file_name_too_long(file)) return {false, too_long_name_message(file)};
  remove_stale_temporaries(file);
  // A new temporary file of its own, never one another writer is filling.
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    temporary = temporary_beside(file);
    errno = 0;
    fd = open_new_file(temporary);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return {false, describe(file, "create a new")};
  const bool written = write_all_and_sync(fd, text);
  const int write_errno = errno;
  const bool closed = close_file(fd) == 0;
  if (!written || !closed) {
    errno = written ? errno : write_errno;
    FileResult failed{false, describe(file, "write")};
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return failed;
  }
  const std::error_code ec = take_name(temporary, file);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return {false, "could not replace \"" + file.string() + "\": " + ec.message()};
  }
  return {};
}

FileResult replace_lines(const std::filesystem::path& file, const std::vector<std::string>& lines) {
  return replace_text(file, joined(lines));
}

bool read_text(const std::filesystem::path& file, std::string& text, std::string* error,
               std::size_t limit) {
  errno = 0;
  // A folder: Linux opens it and refuses the read, Windows refuses the opening; both say
  // the same.
  std::error_code folder_ec;
  if (std::filesystem::is_directory(file, folder_ec)) {
    errno = EISDIR;
    if (error) *error = describe(file, "read");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = describe(file, "open");
    return false;
  }
  std::string content;
  try {
    // The stream buffer throws when the system refuses the read (a folder of that name).
    std::istreambuf_iterator<char> at(in);
    const std::istreambuf_iterator<char> end;
    for (; at != end && content.size() < limit; ++at) content.push_back(*at);
  } catch (const std::exception&) {
    if (error) *error = describe(file, "read");
    return false;
  }
  if (in.bad()) {
    if (error) *error = describe(file, "read");
    return false;
  }
  text = std::move(content);
  return true;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

std::string shown_file_name(const std::filesystem::path& file) {
  const std::string name = file.string();
  constexpr std::size_t kHead = 60, kTail = 40;
  if (name.size() <= kHead + kTail + 3) return name;
  std::size_t head = kHead, tail = name.size() - kTail;
  // Never cut a UTF-8 character in two.
  while (head > 0 && (static_cast<unsigned char>(name[head]) & 0xC0) == 0x80) --head;
  while (tail < name.size() && (static_cast<unsigned char>(name[tail]) & 0xC0) == 0x80) ++tail;
  return name.substr(0, head) + "..." + name.substr(tail);
}

bool file_name_too_long(const std::filesystem::path& file) {
  // One name of the path longer than every system takes (Windows says only that such a
  // file is not found), or a path the system itself refuses.
  for (const std::filesystem::path& part : file) {
    if (part.native().size() > kLongestName) return true;
  }
  std::error_code ec;
  (void)std::filesystem::symlink_status(file, ec);
  return ec == std::errc::filename_too_long;
}

std::string too_long_name_message(const std::filesystem::path& file) {
  return "the file name \"" + shown_file_name(file) + "\" (" +
         std::to_string(file.string().size()) + " characters) is too long for the system";
}

bool folder_is_writable(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  const std::filesystem::path probe = temporary_beside(folder / ".pathvane-write-probe");
  {
    std::ofstream out(probe, std::ios::binary);
    if (!out) return false;
  }
  std::filesystem::remove(probe, ec);
  return true;
}

}  // namespace pathvane
