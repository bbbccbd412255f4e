/*
 * Moves paths between code page 936 Text and std::filesystem. Text is decoded to UTF-16 on Windows
 * and to UTF-8 elsewhere, and names are read back as UTF-8 for the program's records. On Windows,
 * a long absolute path is rewritten into the prefixed form before it is opened.
 */
#include "util/file_path.h"

#include <QString>

#include "util/code_page.h"

namespace vidlark {

// One character long: '\' on Windows, '/' elsewhere.
const Text kPathSeparator(1, static_cast<char>(std::filesystem::path::preferred_separator));

std::filesystem::path PathUnder(const std::filesystem::path& base, const Text& relative) {
#ifdef _WIN32
  std::u16string wide = GbkToUtf16(relative);
  std::filesystem::path tail(std::wstring(wide.begin(), wide.end()));
#else
  std::string utf8 = GbkToUtf8(relative);
  // Built from a u8string, so the bytes are read as UTF-8 rather than in the native narrow
  // encoding.
  std::filesystem::path tail(std::u8string(utf8.begin(), utf8.end()));
#endif
  // Concatenation, not appending: the relative path is joined as built.
  std::filesystem::path full = base;
  // With operator/, an absolute `relative` would replace `base`; joining with += keeps `base` in
  // front whatever `relative` holds.
  full += std::filesystem::path(kPathSeparator);
  full += tail;
  return full;
}

// Characters that code page 936 cannot hold come out as "?", which is good enough for messages.
Text PathText(const std::filesystem::path& path) { return Utf16ToGbk(path.u16string()); }

std::filesystem::path PathFromUtf16(std::u16string_view name) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
  QByteArray utf8 = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toUtf8();
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#endif
}

std::string FileNameUtf8(const std::filesystem::path& path) {
  std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& nameUtf8) {
  return folder / std::filesystem::path(std::u8string(nameUtf8.begin(), nameUtf8.end()));
}

std::filesystem::path OpenablePath(const std::filesystem::path& path) {
#ifdef _WIN32
  // Not built here: Windows refuses paths of MAX_PATH (260) or more unless
  // they are absolute and carry the long-path prefix.
  const std::wstring& native = path.native();
  // A short path, one already prefixed, or a relative one is returned unchanged, because the
  // prefix works only on absolute paths.
  if (native.size() < 260 || native.starts_with(L"\\\\?\\") || !path.is_absolute()) return path;
  // A UNC path "\\server\share\x" becomes "\\?\UNC\server\share\x": the two leading backslashes
  // are replaced.
  if (native.starts_with(L"\\\\")) return std::filesystem::path(L"\\\\?\\UNC\\" + native.substr(2));
  return std::filesystem::path(L"\\\\?\\" + native);
#else
  return path;
#endif
}

}  // namespace vidlark
