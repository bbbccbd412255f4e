// Which video each file name of a job belongs to: the names of downloads
// under way (claimed here), and through the archive those of files saved
// before. Its own lock; a claim and the look at the disk that goes with it are
// one step, so that two videos never take one name.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>

#include "job/archive_writer.h"
#include "job/video_record.h"

namespace vidlark {

class NameClaims {
 public:
  explicit NameClaims(ArchiveWriter& archive);

  enum class Claim {
    Claimed,       // the name is the video's download's until Release
    AlreadySaved,  // its file is there (one the archive did not know is learnt)
    Taken,         // another video holds the name, and the name with the id too
  };
  // Takes `video.path` for the video, or finds its file already there. A name
  // that another video's file (or download) holds is given up for the one
  // `withId` makes, which `video.path` then holds.
  Claim Take(VideoRecord& video, const std::function<std::filesystem::path(const VideoRecord&)>& withId);
  void Release(const std::filesystem::path& path);

 private:
  ArchiveWriter& archive_;
  std::mutex mutex_;
  std::map<std::filesystem::path, Text> claimed_;  // names of downloads under way, and their videos' ids
};

}  // namespace vidlark
