// Where the window's save folders lie. An installed program (run from the
// folder its package put it in, such as /usr/bin or Program Files) saves into
// the Videos folder of whoever runs it, root included: nothing of the user's
// may land beside the program, where removing the package would leave it
// behind. A copy run from anywhere else (a build tree, a folder of its own) is
// portable: it saves beside itself when it can write there.
#pragma once

#include <QString>
#include <filesystem>

namespace vidlark {

// Whether a file can be created in the folder (tried, not guessed from rights).
bool CanWriteIn(const QString& folder);

// A copy that runs from a folder it can write in, other than `installedFolder`
// (the prefix's bin folder the program was built for): it keeps what it saves
// and its settings beside itself.
bool IsPortableCopy(const QString& programFolder, const QString& installedFolder);

// The Videos folder when `programFolder` is `installedFolder` (the prefix's
// bin folder the program was built for) or cannot be written, else
// `programFolder`. The Videos folder is created when missing; "视频保存" goes
// below the result.
std::filesystem::path ChooseRunDirectory(const QString& programFolder, const QString& installedFolder);

}  // namespace vidlark
