// Text at the edge to Qt: widgets, JSON output and command lines speak
// QString, the program speaks code page 936.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>

#include "util/text.h"

namespace vidlark {

QString ToQString(const Text& text);
Text ToText(const QString& text);
// The text in code page 936 only when it holds every character of `text`, so
// that it turns back into the same QString; nullopt when something would be lost.
std::optional<Text> ExactText(const QString& text);

// A path as Qt takes it, and back.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path QStringToPath(const QString& path);

}  // namespace vidlark
