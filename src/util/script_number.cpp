/*
 * Computes the script language's Number() of a code page 936 string. White space is trimmed first,
 * including the full-width space. Radix prefixes are tried next, then a sign and "Infinity".
 * Finally, a strict decimal-literal check decides what reaches std::from_chars, and nullopt marks
 * text that is not a number.
 */
#include "util/script_number.h"

#include <charconv>
#include <cmath>
#include <string>

namespace vidlark {
namespace {

// `length` receives the bytes the white space takes: 1, or 2 for the full-width space.
bool IsJsWhiteSpace(std::string_view text, size_t pos, size_t& length) {
  static const std::string_view kAscii = " \t\n\v\f\r";
  if (kAscii.find(text[pos]) != std::string_view::npos) {
    length = 1;
    return true;
  }
  // The full-width space, U+3000, is white space to the script language too.
  if (pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xA1 &&
      static_cast<unsigned char>(text[pos + 1]) == 0xA1) {
    length = 2;
    return true;
  }
  return false;
}

std::string_view TrimJsWhiteSpace(std::string_view text) {
  size_t length = 0;
  while (!text.empty() && IsJsWhiteSpace(text, 0, length)) text.remove_prefix(length);
  // Trailing white space: only single-byte characters can be trusted from the end.
  while (!text.empty() && std::string_view(" \t\n\v\f\r").find(text.back()) != std::string_view::npos) {
    text.remove_suffix(1);
  }
  // A full-width space at the end is removed here, and the recursion then removes any mix of both
  // kinds before it. " 12 A1A1 " comes back as "12".
  if (text.size() >= 2 && static_cast<unsigned char>(text[text.size() - 1]) == 0xA1 &&
      static_cast<unsigned char>(text[text.size() - 2]) == 0xA1) {
    return TrimJsWhiteSpace(text.substr(0, text.size() - 2));
  }
  return text;
}

std::optional<double> ParseRadixInteger(std::string_view digits, int radix) {
  if (digits.empty()) return std::nullopt;
  // The value is accumulated in a double, so a long hex text cannot overflow; digits beyond 2^53
  // lose precision.
  double value = 0;
  for (char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    // A digit is rejected when its value reaches the radix, so "0o9" and "0b2" give nullopt, as
    // does a sign after the prefix.
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * radix + digit;
  }
  return value;
}

// Accepts digits with an optional fraction and an optional signed exponent. "5." and ".5" pass;
// ".", "e5" and "1e" fail.
bool IsDecimalLiteral(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  size_t whole = digits();
  size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (whole == 0 && fraction == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<double> ParseScriptNumber(std::string_view text) {
  std::string_view s = TrimJsWhiteSpace(text);
  if (s.empty()) return 0.0;
  // Requires a third byte, so a bare "0x" falls through and fails as a decimal. "-0x10" also
  // fails, because the sign is removed only below.
  if (s.size() > 2 && s[0] == '0') {
    // Setting bit 0x20 lowercases ASCII letters, so "0X1F" gives 31.
    char kind = static_cast<char>(s[1] | 0x20);
    if (kind == 'x') return ParseRadixInteger(s.substr(2), 16);
    if (kind == 'o') return ParseRadixInteger(s.substr(2), 8);
    if (kind == 'b') return ParseRadixInteger(s.substr(2), 2);
  }
  double sign = 1;
  if (s[0] == '+' || s[0] == '-') {
    sign = s[0] == '-' ? -1 : 1;
    s.remove_prefix(1);
  }
  // Matched case-sensitively, after any sign: "-Infinity" gives minus infinity.
  if (s == "Infinity") return sign * HUGE_VAL;
  if (!IsDecimalLiteral(s)) return std::nullopt;
  // Turns ".5" into "0.5", so the text handed to from_chars always starts with a digit.
  std::string digits(s.front() == '.' ? "0" : "");
  digits.append(s);
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = digits.find_first_of("123456789") == std::string::npos ? 0.0 : HUGE_VAL;
  } else if (error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  // The sign is applied last, so "-0" gives -0.0.
  return sign * value;
}

}  // namespace vidlark
