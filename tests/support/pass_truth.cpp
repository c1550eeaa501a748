/*
 * Reads the two CSV truth files that sit beside a pass video into a PassTruth. read_pass_truth
 * finds each file with beside, read_rows turns it into maps from header name to cell, and a
 * short-lived Row over each map converts named cells to numbers, so the order of columns in a file
 * does not matter. Every bad input throws std::runtime_error naming the file: a missing or empty
 * file, a row whose cell count differs from the header, a missing column, a cell that is not
 * wholly a number, a frame out of order, or a result with no frames or with other than six buoys.
 */
#include "support/pass_truth.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace pathvane::testing {
namespace {

// Splits on every comma with no quoting, so a cell cannot hold a comma; a trailing carriage return
// is dropped first so CRLF files read like LF files.
std::vector<std::string> split_csv_line(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  // getline yields nothing after a final comma, so "a,b," would give two cells; the empty last
  // cell is added here to make three.
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// Rows of a CSV file as maps from header name to cell text.
std::vector<std::map<std::string, std::string>> read_rows(const std::filesystem::path& file) {
  // Binary mode leaves any carriage returns in the lines, where split_csv_line and the blank-line
  // test below deal with them.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error(file.string() + " is empty");
  const std::vector<std::string> header = split_csv_line(line);
  std::vector<std::map<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    // Blank lines, including a lone CR, are skipped and are not counted as rows.
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> cells = split_csv_line(line);
    if (cells.size() != header.size()) {
      // The header is row 1, so the first data row is reported as row 2; skipped blank lines are
      // not counted.
      throw std::runtime_error(file.string() + ": row " + std::to_string(rows.size() + 2) +
                               " has " + std::to_string(cells.size()) + " cells, the header " +
                               std::to_string(header.size()));
    }
    std::map<std::string, std::string> row;
    // Duplicate header names collapse into one key, and the later column's cell wins.
    for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = cells[i];
    rows.push_back(std::move(row));
  }
  return rows;
}

// Row holds references to the map and the path, so it must not outlive them; read_pass_truth
// creates each one inside the loop body, where both are alive.
class Row {
 public:
  Row(const std::map<std::string, std::string>& cells, const std::filesystem::path& file)
      : cells_(cells), file_(file) {}
  double number(const char* column) const {
    const auto it = cells_.find(column);
    if (it == cells_.end()) throw std::runtime_error(file_.string() + " has no column " + column);
    std::size_t used = 0;
    double value = 0;
    try {
      value = std::stod(it->second, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // The whole cell must be a number: "12.5m" stops after 4 of its 5 characters and throws, and
    // an empty cell or one stod rejects leaves used at 0.
    if (used == 0 || used != it->second.size()) {
      throw std::runtime_error(file_.string() + ": " + column + " is not a number: \"" +
                               it->second + "\"");
    }
    return value;
  }
  // whole truncates toward zero, so "3.9" gives 3; flag is true for any nonzero number, so "0.0"
  // is false and "2" is true.
  int whole(const char* column) const { return static_cast<int>(number(column)); }
  bool flag(const char* column) const { return number(column) != 0; }

 private:
  const std::map<std::string, std::string>& cells_;
  const std::filesystem::path& file_;
};

std::filesystem::path beside(const std::filesystem::path& video, const char* suffix) {
  std::filesystem::path file = video;
  // The folder is kept and only the name changes: "runs/pass.avi" with "_frames.csv" gives
  // "runs/pass_frames.csv"; stem drops only the last extension, so "a.b.avi" gives
  // "a.b_frames.csv".
  file.replace_filename(video.stem().string() + suffix);
  return file;
}

}  // namespace

std::filesystem::path frames_truth_file(const std::filesystem::path& video) {
  return beside(video, "_frames.csv");
}

std::filesystem::path buoys_truth_file(const std::filesystem::path& video) {
  return beside(video, "_buoys.csv");
}

const FrameTruth& PassTruth::frame(int n) const {
  // Direct indexing is valid because read_pass_truth stores frames in order with frames[n].frame
  // == n.
  if (n < 0 || static_cast<std::size_t>(n) >= frames.size()) {
    throw std::out_of_range("no truth for frame " + std::to_string(n));
  }
  return frames[static_cast<std::size_t>(n)];
}

PassTruth read_pass_truth(const std::filesystem::path& video) {
  PassTruth truth;
  const std::filesystem::path frames_file = frames_truth_file(video);
  for (const auto& cells : read_rows(frames_file)) {
    const Row row(cells, frames_file);
    FrameTruth f;
    f.frame = row.whole("frame");
    f.distance_m = row.number("distance_m");
    f.course_x = row.number("course_x");
    f.course_y = row.number("course_y");
    f.offset_m = row.number("offset_m");
    f.video_x = row.number("video_x");
    f.video_y = row.number("video_y");
    f.twips_x = row.number("twips_x");
    f.twips_y = row.number("twips_y");
    // Frames must be numbered 0, 1, 2 and so on, with no gaps or repeats; a file that starts at
    // frame 1 fails on its first row.
    if (f.frame != static_cast<int>(truth.frames.size())) {
      throw std::runtime_error(frames_file.string() + ": frame " + std::to_string(f.frame) +
                               " out of order");
    }
    truth.frames.push_back(f);
  }
  const std::filesystem::path buoys_file = buoys_truth_file(video);
  for (const auto& cells : read_rows(buoys_file)) {
    const Row row(cells, buoys_file);
    BuoyTruth b;
    b.buoy = row.whole("buoy");
    b.buoy_x = row.number("buoy_x");
    b.buoy_y = row.number("buoy_y");
    b.start_frame = row.whole("start_frame");
    b.end_frame = row.whole("end_frame");
    b.first_frame = row.whole("first_frame");
    b.last_frame = row.whole("last_frame");
    b.frames_mean_offset_m = row.number("frames_mean_offset_m");
    b.deviation_m = row.number("deviation_m");
    b.cumulative_m = row.number("cumulative_m");
    b.buoy_warning = row.flag("buoy_warning");
    b.cumulative_warning = row.flag("cumulative_warning");
    // Buoys are kept in file order, and their numbers are not checked.
    truth.buoys.push_back(b);
  }
  // This check runs only after both files are read, so a row error in either file is reported
  // before a wrong count.
  if (truth.frames.empty() || truth.buoys.size() != 6) {
    throw std::runtime_error("the truth of " + video.string() + " needs every frame and six buoys");
  }
  return truth;
}

}  // namespace pathvane::testing
