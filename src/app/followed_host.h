// What 关注 needs of the window it belongs to, and nothing more: the ID typed
// in its box, whether a job runs, where videos are saved, the checks it runs
// through the window's job, and the catalogue of a profile.
#pragma once

#include <QIcon>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/list_menu.h"
#include "util/text.h"

namespace vidlark::app {

class FollowedHost {
 public:
  virtual ~FollowedHost() = default;
  // 编辑框1 as typed.
  virtual Text UserIdText() const = 0;
  virtual bool Busy() const = 0;
  // The folder in which "视频保存" lies, as the next job would save.
  virtual std::filesystem::path RunDirectoryNow() const = 0;
  // See FollowedChecks::Check.
  virtual bool CheckFollowed(const std::vector<Text>& userIds, bool automatic) = 0;
  virtual std::optional<Text> CheckingNow() const = 0;
  virtual std::vector<Text> CheckWaiting() const = 0;
  virtual void OpenCatalogueOf(const Text& userId) = 0;
  virtual SayCannotOpen CannotOpenHere() = 0;
  // The program's icon, which the dialog carries too.
  virtual QIcon ProgramIcon() const = 0;
};

}  // namespace vidlark::app
