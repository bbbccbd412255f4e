// Files and folders handed to the desktop: opened with the desktop's own
// program for them (QDesktopServices), or a file shown in its folder with the
// file selected where the platform allows it: Explorer on Windows, the Finder
// on macOS, and elsewhere the freedesktop file-manager interface over D-Bus.
#pragma once

#include <filesystem>
#include <functional>

namespace vidlark::app {

// Runs, on the window's thread, when the desktop could not open `path`.
using CannotOpen = std::function<void(const std::filesystem::path& path)>;

// Opens a file (a video in the desktop's player) or a folder; false when the
// desktop has no way to (no opener installed, say).
bool OpenPath(const std::filesystem::path& path);

// Returns at once; the file manager answers later, or not at all. Where none
// answers, the file's folder opens as any folder would; `cannotOpen` runs when
// not even that works.
void ShowInFolder(const std::filesystem::path& file, CannotOpen cannotOpen);

}  // namespace vidlark::app
