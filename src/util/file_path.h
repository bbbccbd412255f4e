// The one place where a Text path meets the file system: converted to the
// platform's encoding (UTF-16 on Windows, UTF-8 elsewhere) only here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "util/text.h"

namespace vidlark {

// The platform's separator as Text.
extern const Text kPathSeparator;

// `base` followed by the relative Text path, converted for the file system.
std::filesystem::path PathUnder(const std::filesystem::path& base, const Text& relative);

// A path as Text, for messages.
Text PathText(const std::filesystem::path& path);

// A name held as UTF-16, as a path of the platform's encoding.
std::filesystem::path PathFromUtf16(std::u16string_view name);
// A path's last part as UTF-8, as the program's own files record names; and
// back: the file of that UTF-8 name in `folder`.
std::string FileNameUtf8(const std::filesystem::path& path);
std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& nameUtf8);

// The form of a path that the platform opens whatever its length: on Windows
// the long-path form ("\\?\" before an absolute path past 259 characters);
// elsewhere the path as it is.
std::filesystem::path OpenablePath(const std::filesystem::path& path);

}  // namespace vidlark
