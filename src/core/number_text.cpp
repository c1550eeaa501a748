#include "core/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace pathvane {

namespace {

// The leading number of text; `used` is set to the end of the text it was read from.
std::optional<double> read_leading(std::string_view text, std::size_t& used) {
  used = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j, ++exp_digits;
    if (exp_digits > 0) end = j;
  }
  // from_chars reads the C form whatever the user's locale (Qt sets the process locale,
  // and a decimal comma there must not change what "12.5" means). It takes no "+".
  const char* first = text.data() + start;
  if (*first == '+') ++first;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(first, text.data() + end, value);
  used = end;
  if (ec == std::errc::result_out_of_range) {
    // Too large is no number; too small is zero.
    const auto mantissa_end = std::find_if(first, text.data() + end,
                                           [](char c) { return c == 'E' || c == 'e'; });
    const bool negative_exponent =
        mantissa_end != text.data() + end && mantissa_end + 1 < text.data() + end &&
        mantissa_end[1] == '-';
    if (!negative_exponent) return std::nullopt;
    return *first == '-' ? -0.0 : 0.0;
  }
  if (ec != std::errc() || ptr == first || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> leading_number(std::string_view text) {
  std::size_t used = 0;
  return read_leading(text, used);
}

std::optional<double> whole_number(std::string_view text) {
  std::size_t used = 0;
  const std::optional<double> value = read_leading(text, used);
  if (!value) return std::nullopt;
  for (std::size_t i = used; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\t') return std::nullopt;
  }
  return value;
}

double number_value(std::string_view text) { return leading_number(text).value_or(0.0); }

std::string general_form(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Inf" : "-Inf");
  if (value == 0.0) return "0";  // also for -0
  // to_chars writes the C form whatever the user's locale; like "%.15G" but with a
  // lower-case exponent letter, which the program writes as "E".
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  return text;
}

std::string number_text(double value) {
  std::string digits = general_form(value);
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  return (negative ? "-" : " ") + digits;
}

std::string number_field(double value) { return number_text(value) + " "; }

std::string print_zones(const std::vector<std::string>& items) {
  constexpr std::size_t zone = 14;
  std::string line;
  for (const std::string& item : items) {
    const std::size_t column = (line.size() + zone - 1) / zone * zone;
    line.append(column - line.size(), ' ');
    line += item;
  }
  return line;
}

double round_half_even(double value) { return std::nearbyint(value); }

double int_floor(double value) { return std::floor(value); }

}  // namespace pathvane
