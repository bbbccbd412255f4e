#include "job/name_claims.h"

#include <system_error>

#include "job/video_file.h"
#include "util/file_path.h"

namespace vidlark {

NameClaims::NameClaims(ArchiveWriter& archive) : archive_(archive) {}

NameClaims::Claim NameClaims::Take(VideoRecord& video,
                                   const std::function<std::filesystem::path(const VideoRecord&)>& withId) {
  std::lock_guard lock(mutex_);
  // A file under the name (or a download on its way to it) is this video's,
  // unless the archive or this job gave that name to another video: then this
  // one gets a name of its own.
  for (bool distinct : {false, true}) {
    auto claimed = claimed_.find(video.path);
    if (claimed == claimed_.end() && !FileExists(video.path)) break;
    std::optional<Text> owner =
        claimed != claimed_.end() ? std::optional(claimed->second) : archive_.OwnerOf(FileNameUtf8(video.path));
    if (!owner || *owner == video.id) {
      std::error_code ignored;
      if (!owner) archive_.Record(ArchivedVideoOf(video, std::filesystem::file_size(video.path, ignored)));
      return Claim::AlreadySaved;
    }
    if (distinct) return Claim::Taken;
    video.path = withId(video);
  }
  claimed_[video.path] = video.id;
  return Claim::Claimed;
}

void NameClaims::Settle(const VideoRecord& video, std::optional<SavedFile> saved) {
  std::lock_guard lock(mutex_);
  if (saved) archive_.Record(ArchivedVideoOf(video, saved->size, saved->sha256));
  claimed_.erase(video.path);
}

}  // namespace vidlark
