// Files and folders handed to the desktop: opened with the desktop's own
// program for them (QDesktopServices), or a file shown in its folder with the
// file selected where the platform allows it: Explorer on Windows, the Finder
// on macOS, and elsewhere the freedesktop file-manager interface over D-Bus.
#pragma once

#include <filesystem>

namespace vidlark::app {

// Opens a file (a video in the desktop's player) or a folder.
void OpenPath(const std::filesystem::path& path);

// Returns at once; the file manager answers later, or not at all. Where none
// answers, the file's folder opens as any folder would.
void ShowInFolder(const std::filesystem::path& file);

}  // namespace vidlark::app
