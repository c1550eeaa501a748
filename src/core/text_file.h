#pragma once
// Plain text files with CR LF line ends. Logs are appended; listings are replaced
// through a temporary file in the same folder and a rename, so that a failed write never
// destroys the previous file. The temporary file is on the disk before the rename, and a
// temporary file of the same file left by a program that was ended while writing it is
// removed by the next replacement.
#include <filesystem>
#include <string>
#include <vector>

namespace pathvane {

struct FileResult {
  bool ok = true;
  std::string error;  // what went wrong, in words a person can act on
};

// Appends each line followed by CR LF; the file is created when missing.
FileResult append_lines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Replaces the file with the lines, each followed by CR LF.
FileResult replace_lines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Replaces the file with text exactly as given.
FileResult replace_text(const std::filesystem::path& file, const std::string& text);

// A file name as a message shows it: whole when short, else its beginning, "..." and its
// end.
std::string shown_file_name(const std::filesystem::path& file);

// True when the system refuses the name as too long (the whole path, or one name in it).
bool file_name_too_long(const std::filesystem::path& file);
// "the file name "..." (N characters) is too long for the system", with a long name
// shown by its beginning and end.
std::string too_long_name_message(const std::filesystem::path& file);

// Removes the temporary files of file left behind by a program that was ended while it
// wrote one (a failed write removes its own).
void remove_stale_temporaries(const std::filesystem::path& file);

// Reads a whole file, or its first limit bytes; nothing when it cannot be read.
bool read_text(const std::filesystem::path& file, std::string& text, std::string* error = nullptr,
               std::size_t limit = static_cast<std::size_t>(-1));

// Splits text into lines; CR LF, LF and a lone CR all end a line. A last line without an
// end is kept; an end at the very end adds no empty line.
std::vector<std::string> split_lines(const std::string& text);

// True when a file can be created in the folder (the folder exists and is writable).
bool folder_is_writable(const std::filesystem::path& folder);

}  // namespace pathvane
