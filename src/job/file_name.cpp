#include "job/file_name.h"

#include <cctype>

#include "util/code_page.h"
#include "util/file_path.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vidlark {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// An id as it may stand in a file name: letters and digits only, and not many.
Text IdForFileName(const Text& id) {
  Text safe;
  for (char c : id) {
    if (std::isalnum(static_cast<unsigned char>(c)) && safe.size() < 32) safe.push_back(c);
  }
  return safe.empty() ? Text("video") : safe;
}

// A character the file system would refuse, as a look-alike it takes.
char16_t Mended(char16_t unit, const NameRules& rules) {
  switch (unit) {
    case u'/': return u'\uFF0F';   // ／
    case u'\\': return u'\uFF3C';  // ＼
    default: break;
  }
  if (!rules.windowsCharacters) return unit;
  switch (unit) {
    case u':': return u'\uFF1A';  // ：
    case u'*': return u'\uFF0A';  // ＊
    case u'?': return u'\uFF1F';  // ？
    case u'"': return u'\uFF02';  // ＂
    case u'<': return u'\uFF1C';  // ＜
    case u'>': return u'\uFF1E';  // ＞
    case u'|': return u'\uFF5C';  // ｜
    default: break;
  }
  // Control characters become their pictures (␀ to ␟).
  return unit < 0x20 ? static_cast<char16_t>(0x2400 + unit) : unit;
}

}  // namespace

NameRules NameRulesFor([[maybe_unused]] const std::filesystem::path& folder) {
  NameRules rules;
#ifdef _WIN32
  rules.windowsCharacters = true;
#else
  long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (most > 0) rules.maxUnits = static_cast<std::size_t>(most);
#endif
  return rules;
}

std::size_t NameUnits(std::u16string_view name, const NameRules& rules) {
  if (rules.windowsCharacters) return name.size();
  // Bytes of UTF-8: 1 below U+0080, 2 below U+0800, 4 for a surrogate pair, else 3.
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char16_t unit = name[i];
    if (unit < 0x80) {
      bytes += 1;
    } else if (unit < 0x800) {
      bytes += 2;
    } else if (IsHighSurrogate(unit) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

std::u16string FitFileName(const Text& description, const Text& tail, const NameRules& rules) {
  std::u16string name = GbkToUtf16(description);
  for (char16_t& unit : name) unit = Mended(unit, rules);
  const std::u16string ending = GbkToUtf16(tail);
  std::size_t endingUnits = NameUnits(ending, rules);
  // Cut whole characters off the description's end until the name fits.
  while (!name.empty() && NameUnits(name, rules) + endingUnits > rules.maxUnits) {
    bool pair = name.size() >= 2 && IsLowSurrogate(name.back()) && IsHighSurrogate(name[name.size() - 2]);
    name.resize(name.size() - (pair ? 2 : 1));
  }
  return name + ending;
}

std::filesystem::path VideoFilePath(const std::filesystem::path& folder, const VideoRecord& video, bool withId,
                                    const NameRules& rules) {
  // Appended piece by piece: GCC 12 takes `"_" + text` for an overlapping copy (-Wrestrict).
  Text tail = "_";
  tail += ReplaceAll(video.publishTimeText, ":", "-");
  if (withId) {
    tail += "_";
    tail += IdForFileName(video.id);
  }
  tail += ".MP4";
  return folder / PathFromUtf16(FitFileName(video.description, tail, rules));
}

}  // namespace vidlark
