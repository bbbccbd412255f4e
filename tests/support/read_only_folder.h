// A folder nobody can write in, for the job's check of its save folder: a
// read-only file system mounted on it where the test may mount (as root, who
// would write through any rights), else one whose rights forbid writing.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace vidlark::testing {

class ReadOnlyFolder {
 public:
  // `folder` must exist; what it holds is hidden while it is read-only.
  explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (geteuid() == 0) {
      mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
      return;
    }
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    restricted_ = true;
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount(folder_.c_str());
    std::error_code ignored;
    if (restricted_) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // False when root may not mount here (a container without the right): the test cannot make one.
  bool made() const { return mounted_ || restricted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool restricted_ = false;
};

}  // namespace vidlark::testing
