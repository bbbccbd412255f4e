// The archive of a user's folder while a job runs, shared by all its
// downloads: what it knows is theirs to ask at once, and what they record is
// made durable in batches by a thread of its own, at most one batch every
// kBatchInterval unless somebody waits for it. A batch flushes the folder
// once (so that every name given since the last batch is on the disk), then
// appends the lines of all those videos with one flush. No download waits for
// a flush of another's; a crash loses at most names and lines that the next run
// finds again (a file without its name is fetched again, a file without its
// line is learnt again).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "job/user_archive.h"
#include "job/video_record.h"

namespace vidlark {

class ArchiveWriter {
 public:
  // A disk flush costs about a millisecond, and flushes queue behind one
  // another: batches this far apart keep the flushes per video near one (the
  // file's own) however fast videos are saved.
  static constexpr std::chrono::milliseconds kBatchInterval{250};

  // Reads the archive of `folder`, compacting it when that is worth it.
  explicit ArchiveWriter(const std::filesystem::path& folder);
  // Makes what was recorded durable, then ends the thread.
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  std::optional<ArchivedVideo> Find(const Text& id) const;
  // The id the archive gives a file name to.
  std::optional<Text> OwnerOf(const std::string& file) const;
  // Every video it knows, as it knows them now.
  std::vector<ArchivedVideo> Videos() const;

  // The video's file has its final name: known from now on, durable after the
  // next batch.
  void Record(const ArchivedVideo& video);
  // Returns once everything recorded so far is on the disk: the names and the lines.
  void Flush();

  // Batches written so far, and flushes of the disk they took; for tests and benchmarks.
  std::uint64_t Batches() const;

 private:
  void Serve();

  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  UserArchive archive_;  // what it knows under `mutex_`; its file written by the thread alone
  std::vector<ArchivedVideo> pending_;
  std::uint64_t recorded_ = 0;  // videos recorded, in all
  std::uint64_t durable_ = 0;   // of those, how many are on the disk
  std::uint64_t batches_ = 0;
  bool closing_ = false;
  std::uint64_t flushWanted_ = 0;  // a Flush waits for this many videos to be durable
  std::thread thread_;
};

// The archive's line of a video whose file of `size` bytes has its final name.
ArchivedVideo ArchivedVideoOf(const VideoRecord& video, std::uint64_t size);

}  // namespace vidlark
