// The list's context menu and what its actions do: open a saved video, show it
// in its folder, copy its URL or description, open the save folder. None of
// them touches the job. What the desktop cannot open is said through
// `cannotOpen`, with the path.
#pragma once

#include <QMenu>
#include <filesystem>
#include <functional>

#include "app/video_list_model.h"

namespace vidlark::app {

using SayCannotOpen = std::function<void(const std::filesystem::path& path)>;

// The menu for `row` (-1: below the rows), owned by the caller. `saveFolder`
// is the folder that "打开保存文件夹" opens, named in its caption.
QMenu* MakeListMenu(QWidget* parent, const VideoListModel& model, int row, const std::filesystem::path& saveFolder,
                    const SayCannotOpen& cannotOpen);

// Opens a file or folder on the desktop, or says that it cannot.
void OpenOnDesktop(const std::filesystem::path& path, const SayCannotOpen& cannotOpen);

}  // namespace vidlark::app
