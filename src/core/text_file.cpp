#include "core/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace pathvane {
namespace {

std::string describe(const std::filesystem::path& file, const char* action) {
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

std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  static std::mt19937 random_source{std::random_device{}()};
  std::filesystem::path name = file.filename();
  name += ".tmp" + std::to_string(random_source() % 1000000);
  return file.parent_path() / name;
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
  const std::filesystem::path temporary = temporary_beside(file);
  errno = 0;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return {false, describe(file, "create a new")};
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      FileResult failed{false, describe(file, "write")};
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return failed;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, file, ec);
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

bool read_text(const std::filesystem::path& file, std::string& text, std::string* error) {
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = describe(file, "open");
    return false;
  }
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
