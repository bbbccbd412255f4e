// Which video each file name of a job belongs to: the names of downloads
// under way (claimed here), and through the archive those of files saved
// before. The one owner of both steps that give a name its video: a claim,
// with the look at the disk that goes with it, and the end of a download,
// which records the saved file in the archive and gives up the claim at once.
// So a look at a name always finds the claim or the archive's word, never
// neither, and two videos never take one name. Its own lock; the archive's
// is taken inside it, never the other way round.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "job/archive_writer.h"
#include "job/video_record.h"

namespace vidlark {

// A download's file, saved whole under its name.
struct SavedFile {
  std::uint64_t size = 0;
  std::string sha256;
};

class NameClaims {
 public:
  explicit NameClaims(ArchiveWriter& archive);

  enum class Claim {
    Claimed,       // the name is the video's download's until Settle
    AlreadySaved,  // its file is there (one the archive did not know is learnt)
    Taken,         // another video holds the name, and the name with the id too
  };
  // Takes `video.path` for the video, or finds its file already there. A name
  // that another video's file (or download) holds is given up for the one
  // `withId` makes, which `video.path` then holds. The look at the disk is
  // part of the claim, under the lock: a stat of a local name, only ever
  // waited for by the end of another download.
  Claim Take(VideoRecord& video, const std::function<std::filesystem::path(const VideoRecord&)>& withId);
  // The download of the claimed `video.path` has ended. When its file was
  // saved whole under that name (`saved`: its size and digest), the archive
  // knows it from now on; in the same step the claim goes.
  void Settle(const VideoRecord& video, std::optional<SavedFile> saved);

 private:
  ArchiveWriter& archive_;
  std::mutex mutex_;
  std::map<std::filesystem::path, Text> claimed_;  // names of downloads under way, and their videos' ids
};

}  // namespace vidlark
