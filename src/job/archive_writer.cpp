/*
 * ArchiveWriter answers lookups from an in-memory index under mutex_, while one background thread
 * alone writes batched lines to the archive file. Record and RecordWholePass update the index at
 * once, queue the line, raise recorded_ and wake that thread. Serve gathers for up to
 * kBatchInterval, syncs the folder, appends, and raises durable_ to the count it took with the
 * batch. Flush waits until durable_ reaches the count it saw when called, or until the writer
 * fails for good. The destructor sets closing_, and Serve then writes what is pending before it
 * returns.
 */
#include "job/archive_writer.h"

#include <algorithm>
#include <utility>

#include "job/file_sink.h"
#include "util/file_path.h"

namespace vidlark {

ArchivedVideo ArchivedVideoOf(const VideoRecord& video, std::uint64_t size, std::string sha256) {
  ArchivedVideo archived;
  archived.sha256 = std::move(sha256);
  archived.id = video.id;
  archived.file = FileNameUtf8(video.path);
  archived.size = size;
  // A record without a publish time is archived with 0.
  archived.publishSeconds = video.publishSeconds.value_or(0);
  archived.description = video.description;
  archived.publishTimeText = video.publishTimeText;
  return archived;
}

// file_ reads into index_, which works because index_ is declared before file_; compaction runs
// here, before the thread exists, so file_ never has two users.
ArchiveWriter::ArchiveWriter(const std::filesystem::path& folder) : folder_(folder), file_(folder, index_) {
  file_.CompactIfWorthIt(index_);
  thread_ = std::thread([this] { Serve(); });
}

ArchiveWriter::~ArchiveWriter() {
  {
    std::lock_guard lock(mutex_);
    // closing_ is set under the lock, so Serve cannot check its predicate, miss the change and
    // then sleep forever.
    closing_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::optional<ArchivedVideo> ArchiveWriter::Find(const Text& id) const {
  std::lock_guard lock(mutex_);
  const ArchivedVideo* found = index_.Find(id);
  // A copy is returned, so no caller keeps a pointer into index_ once the lock is released.
  return found != nullptr ? std::optional(*found) : std::nullopt;
}

std::optional<Text> ArchiveWriter::OwnerOf(const std::string& file) const {
  std::lock_guard lock(mutex_);
  const Text* owner = index_.OwnerOf(file);
  return owner != nullptr ? std::optional(*owner) : std::nullopt;
}

std::vector<ArchivedVideo> ArchiveWriter::Videos() const {
  std::lock_guard lock(mutex_);
  std::vector<ArchivedVideo> videos;
  videos.reserve(index_.size());
  for (const auto& [id, video] : index_.Videos()) videos.push_back(video);
  return videos;
}

void ArchiveWriter::Record(const ArchivedVideo& video) {
  {
    std::lock_guard lock(mutex_);
    index_.Learn(video);
    pending_.push_back(video);
    ++recorded_;
  }
  changed_.notify_all();
}

void ArchiveWriter::RecordWholePass(std::int64_t at) {
  {
    std::lock_guard lock(mutex_);
    index_.NoteWholePass(at);
    pendingWholePass_ = at;
    ++recorded_;
  }
  changed_.notify_all();
}

std::error_code ArchiveWriter::Flush() {
  std::unique_lock lock(mutex_);
  // Only what is recorded up to now is waited for; a Record that comes later does not make this
  // call wait longer.
  const std::uint64_t wanted = recorded_;
  // std::max keeps the highest target when several Flush calls wait at once.
  flushWanted_ = std::max(flushWanted_, wanted);
  changed_.notify_all();
  changed_.wait(lock, [&] { return durable_ >= wanted || failure_; });
  // Even after a failure, a call whose records were all made durable before it still returns no
  // error.
  return durable_ >= wanted ? std::error_code() : failure_;
}

std::error_code ArchiveWriter::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

std::uint64_t ArchiveWriter::Batches() const {
  std::lock_guard lock(mutex_);
  return batches_;
}

std::uint64_t ArchiveWriter::FailedTries() const {
  std::lock_guard lock(mutex_);
  return failedTries_;
}

bool ArchiveWriter::WaitBeforeRetry(std::unique_lock<std::mutex>& lock, int failures) {
  // The wait doubles with each failure: 250 ms, then 500 ms, then 1 s. With kTries at 4 there are
  // at most three waits.
  const auto wait = kBatchInterval * (1 << (failures - 1));
  // wait_for returns true when closing_ is set, so this returns false and the batch is given up.
  return !changed_.wait_for(lock, wait, [this] { return closing_; });
}

void ArchiveWriter::Serve() {
  std::unique_lock lock(mutex_);
  // lastBatch starts one interval in the past, so the first batch does not wait.
  auto lastBatch = std::chrono::steady_clock::now() - kBatchInterval;
  int failures = 0;
  for (;;) {
    changed_.wait(lock, [this] { return !pending_.empty() || pendingWholePass_ || closing_; });
    // Gather a while after the last batch, unless the job is waiting for it.
    changed_.wait_until(lock, lastBatch + kBatchInterval, [this] { return closing_ || flushWanted_ > durable_; });
    // The first wait left work or closing, and this wait removes nothing, so both being empty
    // means the writer is closing.
    if (pending_.empty() && !pendingWholePass_) return;  // closing, and nothing left
    // Whatever came in while the last batch was flushing goes in this one.
    std::vector<ArchivedVideo> batch;
    batch.swap(pending_);
    const std::optional<std::int64_t> wholePass = std::exchange(pendingWholePass_, std::nullopt);
    // covered is taken together with the swap, so it counts exactly the records in this batch and
    // in every batch before it.
    const std::uint64_t covered = recorded_;
    // The lock is released for the disk work, so Record and Find never wait on the disk.
    lock.unlock();
    // The names first: a line never speaks of a name the disk may not hold.
    std::error_code error = SyncFolder(folder_);
    if (!error) error = file_.Append(batch, wholePass);
    lock.lock();
    lastBatch = std::chrono::steady_clock::now();
    if (!error) {
      failures = 0;
      durable_ = covered;
      ++batches_;
      changed_.notify_all();
      continue;
    }
    // Not durable: the batch goes back before what came since, in order, and is tried again.
    ++failedTries_;
    pending_.insert(pending_.begin(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    // A whole pass recorded during the failed write is newer than the one in the batch, so it is
    // kept.
    if (!pendingWholePass_) pendingWholePass_ = wholePass;
    if (++failures < kTries && WaitBeforeRetry(lock, failures)) continue;
    // Failed for good, or closing after a failure: nobody waits for the disk any more.
    failure_ = error;
    changed_.notify_all();
    return;
  }
}

}  // namespace vidlark
