/*
 * Recognises script texts that are a plain member path, bare or wrapped in one of a few fixed
 * forms, and turns them into a MemberRead of root name and steps. RecogniseMemberRead tries each
 * wrapper shape in turn, strips its prefix and suffix, and hands the inside to ParsePath. When no
 * shape yields a path, the whole text is tried as a bare value read. ParsePath takes only a
 * non-reserved identifier followed by `.name` and `[digits]` steps, so spaces or any other syntax
 * make the text go to the engine instead.
 */
#include "json/member_read.h"

#include <algorithm>
#include <array>

namespace vidlark {
namespace {

// Words that cannot name a variable: `null.x` or `this.x` must stay script.
constexpr std::array<std::string_view, 46> kReservedWords = {
    "await",      "break",     "case",     "catch",   "class",     "const",  "continue",   "debugger",
    "default",    "delete",    "do",       "else",    "enum",      "export", "extends",    "false",
    "finally",    "for",       "function", "if",      "import",    "in",     "instanceof", "new",
    "null",       "return",    "super",    "switch",  "this",      "throw",  "true",       "try",
    "typeof",     "var",       "void",     "while",   "with",      "yield",  "let",        "static",
    "implements", "interface", "package",  "private", "protected", "public"};

// Only ASCII letters, `_` and `$` are taken, so any other character leaves the text to the engine.
bool IsIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$'; }

bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Reads an identifier at the front of `text`; empty when there is none.
std::string_view TakeIdentifier(std::string_view& text) {
  if (text.empty() || !IsIdentifierStart(text[0])) return {};
  size_t length = 1;
  while (length < text.size() && IsIdentifierPart(text[length])) ++length;
  std::string_view name = text.substr(0, length);
  text.remove_prefix(length);
  return name;
}

// A subscript of plain decimal digits that JavaScript reads as the same array
// index: no sign, no leading zero (legacy octal), below 2^32 - 1.
std::optional<std::uint32_t> TakeIndex(std::string_view& text) {
  size_t length = 0;
  while (length < text.size() && text[length] >= '0' && text[length] <= '9') ++length;
  // At most nine digits keeps the value below 10^9, so the loop below cannot overflow uint32;
  // "[0]" passes, while "[07]" and "[-1]" are refused.
  if (length == 0 || length > 9 || (length > 1 && text[0] == '0')) return std::nullopt;
  std::uint32_t index = 0;
  for (size_t i = 0; i < length; ++i) index = index * 10 + static_cast<std::uint32_t>(text[i] - '0');
  text.remove_prefix(length);
  return index;
}

std::optional<MemberRead> ParsePath(std::string_view text, MemberRead::Form form) {
  MemberRead read;
  read.form = form;
  std::string_view root = TakeIdentifier(text);
  // Only the root is checked against the reserved words; member names after a dot may be any
  // identifier.
  if (root.empty() || std::find(kReservedWords.begin(), kReservedWords.end(), root) != kReservedWords.end()) {
    return std::nullopt;
  }
  read.root = std::string(root);
  while (!text.empty()) {
    if (text[0] == '.') {
      text.remove_prefix(1);
      std::string_view name = TakeIdentifier(text);
      if (name.empty()) return std::nullopt;
      read.steps.emplace_back(std::string(name));
    } else if (text[0] == '[') {
      text.remove_prefix(1);
      std::optional<std::uint32_t> index = TakeIndex(text);
      // The digits must be followed directly by `]`, so "[1 ]" or "[1" is no read.
      if (!index || text.empty() || text[0] != ']') return std::nullopt;
      text.remove_prefix(1);
      read.steps.emplace_back(*index);
    } else {
      return std::nullopt;
    }
  }
  return read;
}

bool Strip(std::string_view& text, std::string_view prefix, std::string_view suffix) {
  // The size check keeps prefix and suffix from overlapping; with prefix "ab" and suffix "ba", the
  // text "aba" starts and ends with both but is refused.
  if (text.size() < prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix)) {
    return false;
  }
  text = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  return true;
}

}  // namespace

std::optional<MemberRead> RecogniseMemberRead(std::string_view script) {
  using Form = MemberRead::Form;
  struct Shape {
    std::string_view prefix;
    std::string_view suffix;
    Form form;
  };
  // Shapes are tried in this order, and the first whose inside parses wins; "null !=" and "
  // !=null" need exactly these spaces, so "a.b == null" matches no shape.
  static constexpr Shape kShapes[] = {
      {"JSON.stringify(", ")", Form::Stringify},
      {"get__count(", ")", Form::Count},
      {"typeof (", ")", Form::TypeOf},
      {"null !=", "", Form::NotNull},
      {"", " !=null", Form::NotNull},
      {"", "==null", Form::IsNull},
  };
  for (const Shape& shape : kShapes) {
    std::string_view inner = script;
    if (Strip(inner, shape.prefix, shape.suffix)) {
      if (std::optional<MemberRead> read = ParsePath(inner, shape.form)) return read;
    }
  }
  // Reached when no wrapper matched or its inside was no path; "typeof a" fails here too, since
  // the space ends the path.
  return ParsePath(script, Form::Value);
}

}  // namespace vidlark
