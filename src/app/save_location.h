// Where the window's save folders lie: beside the program when its folder can
// be written (a copy of its own, portable use); otherwise, as for a program
// installed under /usr/bin or in Program Files, in the user's Videos folder.
#pragma once

#include <QString>
#include <filesystem>

namespace vidlark::app {

// Whether a file can be created in the folder (tried, not guessed from rights).
bool CanWriteIn(const QString& folder);

// `programFolder` when it can be written, else the user's Videos folder
// (created when missing); "视频保存" goes below the result.
std::filesystem::path ChooseRunDirectory(const QString& programFolder);

}  // namespace vidlark::app
