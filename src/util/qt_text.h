// Text at the edge to Qt: widgets, JSON output and command lines speak
// QString, the program speaks code page 936.
#pragma once

#include <QString>

#include "util/text.h"

namespace vidlark {

QString ToQString(const Text& text);
Text ToText(const QString& text);

}  // namespace vidlark
