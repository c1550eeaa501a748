#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <string>

namespace pathvane::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The whole content of a file as bytes ("" when missing).
std::string file_bytes(const std::filesystem::path& file);

}  // namespace pathvane::testing
