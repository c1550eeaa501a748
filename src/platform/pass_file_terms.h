#pragma once
// What the pass file's writing and reading share: the limits of its numbers, the names of
// its fixed texts, the digest that seals it, and the refusal that stops either with one
// sentence. For pass_file_write.cpp and pass_file_read.cpp only.
#include <QJsonObject>
#include <QString>
#include <array>
#include <string>
#include <utility>

namespace pathvane::pass_file_terms {

// Every whole number below this is exact in a double, and so in a JSON number.
constexpr double kWholeLimit = 9007199254740992.0;  // 2^53
constexpr long long kLargestWhole = 9007199254740991LL;

constexpr const char* kDigestKey = "digest";

// Why a file is refused, or a record cannot be written. Thrown and caught inside the
// pass file's reading and writing only.
struct Refused {
  std::string why;
};

[[noreturn]] inline void refuse(std::string why) {
  throw Refused{std::move(why)};
}

inline std::string quoted(const std::string& field) {
  return "\"" + field + "\"";
}

inline QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// ---- names of the set-up's gate points, point numbers 1..4 ----

constexpr std::array<const char*, 5> kPointKeys{"", "upper_right", "lower_right", "upper_left",
                                                "lower_left"};

struct MethodName {
  const char* name;
  bool all_frames, record_path, short_record;
};
constexpr std::array<MethodName, 3> kMethods{{{"full record path", false, true, false},
                                              {"short record path", false, false, true},
                                              {"full path every frame", true, false, false}}};
constexpr const char* kTowards = "toward camera";
constexpr const char* kAway = "away from camera";

// SHA-256 (hex) of the object without its digest field, written compactly.
QString digest_of(QJsonObject object);

}  // namespace pathvane::pass_file_terms
