/*
 * Wraps one JSON object of a pass file together with the dotted path that names it in messages,
 * and records each key read through take. done then refuses any key never taken, so a reader must
 * take every field it accepts before it calls done. The typed getters check a value's kind and
 * range through the static checks below, which readers also call directly on list elements. Nested
 * objects come back as Fields that carry the longer path, so a message can name a field such as
 * "plan.samples[2].frame".
 */
#pragma once
// One JSON object of a pass file as it is read: each field is taken once, with its kind
// and range checked; any field not taken is one a pass file does not have. A field that
// is wrong refuses the file (pass_file_terms.h), naming the field by its path.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/pass_file_terms.h"

namespace pathvane::pass_file_terms {

class Fields {
 public:
  Fields(QJsonObject object, std::string path)
      : object_(std::move(object)), path_(std::move(path)) {}

  // The path of a field for messages: at the top level (empty path) the bare key, below it e.g.
  // "setup" and "jump" give "setup.jump".
  std::string name(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }

  // The key is marked as taken before the lookup, so a missing field is reported as missing and
  // never a second time by done; the dereference below relies on refuse not returning.
  QJsonValue take(const char* key) {
    taken_.insert(key);
    const auto it = object_.constFind(QLatin1String(key));
    if (it == object_.constEnd()) refuse("the field " + quoted(name(key)) + " is missing");
    return *it;
  }

  // Whether the object holds the field (one that older files lack).
  bool has(const char* key) const { return object_.contains(QLatin1String(key)); }

  std::string text(const char* key) { return text_value(take(key), name(key)); }

  double num(const char* key) { return number_value(take(key), name(key)); }

  // A JSON null gives nothing; any other value must pass the same finite-number check as num.
  std::optional<double> num_or_null(const char* key) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return number_value(v, name(key));
  }

  long long whole(const char* key, long long lowest, long long highest) {
    return whole_value(take(key), name(key), lowest, highest);
  }

  // Null gives nothing; otherwise the value must be a whole number within lowest..highest
  // inclusive.
  std::optional<long long> whole_or_null(const char* key, long long lowest, long long highest) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return whole_value(v, name(key), lowest, highest);
  }

  bool flag(const char* key) {
    const QJsonValue v = take(key);
    if (!v.isBool()) refuse(quoted(name(key)) + " must be true or false");
    return v.toBool();
  }

  Fields object(const char* key) { return object_value(take(key), name(key)); }

  std::optional<Fields> object_or_null(const char* key) {
    const QJsonValue v = take(key);
    if (v.isNull()) return std::nullopt;
    return object_value(v, name(key));
  }

  // Only the upper bound is checked here; callers that need an exact count check the size
  // themselves after this call.
  QJsonArray array(const char* key, std::size_t largest) {
    const QJsonValue v = take(key);
    if (!v.isArray()) refuse(quoted(name(key)) + " must be a list");
    const QJsonArray a = v.toArray();
    if (static_cast<std::size_t>(a.size()) > largest) {
      refuse(quoted(name(key)) + " holds " + std::to_string(a.size()) + " entries, more than the " +
             std::to_string(largest) + " a pass can have");
    }
    return a;
  }

  // Every field of the object has been taken.
  void done() const {
    // Keys are compared as std::string, the same form take stores them in.
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
      const std::string key = it.key().toStdString();
      if (!taken_.count(key)) {
        refuse("it holds the field " + quoted(name(key)) + ", which a pass file does not have");
      }
    }
  }

  static std::string text_value(const QJsonValue& v, const std::string& field) {
    if (!v.isString()) refuse(quoted(field) + " must be text");
    const QString q = v.toString();
    std::string s = q.toStdString();
    if (QString::fromStdString(s) != q)
      refuse(quoted(field) + " holds text that is not valid Unicode");
    return s;
  }

  static double number_value(const QJsonValue& v, const std::string& field) {
    if (!v.isDouble()) refuse(quoted(field) + " must be a number");
    const double d = v.toDouble();
    if (!std::isfinite(d)) refuse(quoted(field) + " is not a finite number");
    // Turns -0 into 0, so the record never holds a negative zero.
    return d == 0 ? 0.0 : d;
  }

  static long long whole_value(const QJsonValue& v, const std::string& field, long long lowest,
                               long long highest) {
    if (!v.isDouble()) refuse(quoted(field) + " must be a whole number");
    const double d = v.toDouble();
    // The first test also refuses NaN, since a comparison with NaN is false. For example 2.5 fails
    // the floor test, and 7 fails the range when it must lie within 1..6. Once these tests pass,
    // the cast below is exact.
    if (!(std::fabs(d) < kWholeLimit) || std::floor(d) != d || d < static_cast<double>(lowest) ||
        d > static_cast<double>(highest)) {
      refuse(quoted(field) + " must be a whole number from " + std::to_string(lowest) + " to " +
             std::to_string(highest));
    }
    return static_cast<long long>(d);
  }

  static Fields object_value(const QJsonValue& v, const std::string& field) {
    if (!v.isObject()) refuse(quoted(field) + " must be an object");
    return Fields(v.toObject(), field);
  }

 private:
  QJsonObject object_;
  std::string path_;
  // The keys taken so far, including the ones found missing.
  std::set<std::string> taken_;
};

}  // namespace pathvane::pass_file_terms
