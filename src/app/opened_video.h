#pragma once
// The video the player decodes, as it stood on disk when it was opened. The player keeps
// reading the file it opened even when another file is put under its name, or the file is
// written over; the pass must then keep the size and SHA-256 of the video decoded, never
// those of the file now under the name. The operator is told once of such a change.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_identity.h"

namespace pathvane {

class OpenedVideo {
 public:
  // The player has opened the file: its identity now is the one decoded.
  void opened(const std::filesystem::path& file);
  const std::filesystem::path& file() const { return file_; }
  // The identity the file had when opened (nothing when none is open, or it was gone).
  const std::optional<FileIdentity>& identity() const { return identity_; }
  // True when file is the opened video and the file under that name is still the one.
  bool unchanged(const std::filesystem::path& file) const;
  // When the opened file has been changed or replaced on disk, tells the operator (once
  // for each opening) and returns true.
  bool tell_if_changed();

 private:
  std::filesystem::path file_;
  std::optional<FileIdentity> identity_;
  bool told_ = false;
};

}  // namespace pathvane
