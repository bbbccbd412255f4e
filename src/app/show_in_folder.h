// Opens a file's folder in the desktop's file manager with the file selected,
// where the platform allows it: Explorer on Windows, the Finder on macOS, and
// elsewhere the freedesktop file-manager interface over D-Bus. Where none
// answers, the folder opens as any folder would (QDesktopServices).
#pragma once

#include <filesystem>

namespace vidlark::app {

// Returns at once; the file manager answers later, or not at all.
void ShowInFolder(const std::filesystem::path& file);

}  // namespace vidlark::app
