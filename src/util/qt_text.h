// Text at the edge to Qt: widgets, JSON output and command lines speak
// QString, the program speaks code page 936.
#pragma once

#include <QString>
#include <filesystem>

#include "util/text.h"

namespace vidlark {

QString ToQString(const Text& text);
Text ToText(const QString& text);

// A path as Qt takes it, and back.
QString PathToQString(const std::filesystem::path& path);
std::filesystem::path QStringToPath(const QString& path);

}  // namespace vidlark
