// The archive of a user's folder while a job runs, shared by all its
// downloads. Two owners: what it knows (the index) is behind one lock, theirs
// to ask at once; its file belongs to a thread of its own, which makes what
// they record durable in batches, at most one batch every kBatchInterval
// unless somebody waits for it. A batch flushes the folder once (so that every
// name given since the last batch is on the disk), then appends the lines of
// all those videos with one flush. No download waits for a flush of another's;
// a crash loses at most names and lines that the next run finds again (a file
// without its name is fetched again, a file without its line is learnt again).
//
// A batch that cannot be made durable is tried again, kTries times in all,
// each wait twice the last; then the archive has failed for good: Flush says
// so with the error, and the job ends with it, as on a full disk.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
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
  // Tries of one batch before the archive has failed: a disk that hiccups
  // once is waited out (0.25 s, 0.5 s, 1 s), one that keeps failing is not.
  static constexpr int kTries = 4;

  // Reads the archive of `folder`, compacting it when that is worth it.
  explicit ArchiveWriter(const std::filesystem::path& folder);
  // Makes what was recorded durable (unless the archive has failed), then ends the thread.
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
  // The whole profile was listed `at` (Unix seconds): known from now on,
  // durable with the next batch.
  void RecordWholePass(std::int64_t at);
  // Returns once everything recorded so far is on the disk (the names and the
  // lines): no error. Or the error with which the archive failed for good:
  // then what was recorded since its last durable batch is not on the disk.
  std::error_code Flush();
  // The error with which the archive failed for good; none while it has not.
  std::error_code Failure() const;

  // Batches written so far, and flushes of the disk they took; and tries of a
  // batch that failed. For tests and benchmarks.
  std::uint64_t Batches() const;
  std::uint64_t FailedTries() const;

 private:
  void Serve();
  // Waits before the next try of a batch that failed `failures` times; false once closing.
  bool WaitBeforeRetry(std::unique_lock<std::mutex>& lock, int failures);

  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  ArchiveIndex index_;  // under `mutex_`
  std::vector<ArchivedVideo> pending_;
  std::optional<std::int64_t> pendingWholePass_;
  std::uint64_t recorded_ = 0;  // videos recorded, in all
  std::uint64_t durable_ = 0;   // of those, how many are on the disk
  std::uint64_t batches_ = 0;
  std::uint64_t failedTries_ = 0;
  std::error_code failure_;  // set once, when the archive has failed for good
  bool closing_ = false;
  std::uint64_t flushWanted_ = 0;  // a Flush waits for this many videos to be durable
  // The thread's alone: read at the start, before the thread begins.
  ArchiveFile file_;
  std::thread thread_;
};

// The archive's line of a video whose file of `size` bytes has its final name.
ArchivedVideo ArchivedVideoOf(const VideoRecord& video, std::uint64_t size, std::string sha256 = {});

}  // namespace vidlark
