/*
 * Moves text between code page 936 Text and QString by way of UTF-16. Paths skip code page 936 and
 * pass as UTF-16.
 */
#include "util/qt_text.h"

#include "util/code_page.h"

namespace vidlark {

QString ToQString(const Text& text) { return QString::fromStdU16String(GbkToUtf16(text)); }

Text ToText(const QString& text) { return Utf16ToGbk(text.toStdU16String()); }

std::optional<Text> ExactText(const QString& text) {
  Text converted = ToText(text);
  // Any character that became "?" makes the round trip differ from the input.
  if (ToQString(converted) != text) return std::nullopt;
  return converted;
}

QString PathToQString(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

std::filesystem::path QStringToPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

}  // namespace vidlark
