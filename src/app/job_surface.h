// What a flow of the window's jobs (a followed check, a check of an archive,
// a repair) shows in the window besides the list: the list's title, and the
// folder the job works in (which "打开保存文件夹" opens). The main window is
// the one surface; the flows know nothing else of it.
#pragma once

#include <QString>
#include <filesystem>

namespace vidlark::app {

class JobSurface {
 public:
  virtual ~JobSurface() = default;
  // "视频列表", or what the job is: "视频列表 — 检查存档：用户ID 123".
  virtual void ShowListTitle(const QString& title) = 0;
  // The user's folder the job works in.
  virtual void ShowWorkingFolder(const std::filesystem::path& userFolder) = 0;
};

}  // namespace vidlark::app
