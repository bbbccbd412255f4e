#include "job/job_folder.h"

#include <QLockFile>

#include "job/save_folders.h"
#include "util/qt_text.h"

namespace vidlark {

FolderLock::FolderLock() = default;
FolderLock::FolderLock(FolderLock&&) noexcept = default;
FolderLock& FolderLock::operator=(FolderLock&&) noexcept = default;
FolderLock::~FolderLock() = default;

FolderLock LockFolder(const std::filesystem::path& folder) {
  FolderLock taken;
  taken.lock = std::make_unique<QLockFile>(PathToQString(folder / ".vidlark.lock"));
  // Held for the whole job however long it runs: stale only once its owner has died.
  taken.lock->setStaleLockTime(0);
  if (!taken.lock->tryLock(0)) {
    taken.inUse = taken.lock->error() == QLockFile::LockFailedError;
    taken.lock.reset();  // in use, or no lock to be had here
  }
  return taken;
}

JobFolder::Taken JobFolder::Take(const std::filesystem::path& folder) {
  Taken taken;
  // Checked before anything is asked: a job that could save nothing ends at
  // once, saying where and why, instead of failing every video.
  if (std::error_code error = TryWriteIn(folder)) {
    taken.refusal = Refusal::NotWritable;
    taken.error = error;
    return taken;
  }
  FolderLock lock = LockFolder(folder);
  if (lock.inUse) {
    taken.refusal = Refusal::InUse;
    return taken;
  }
  // Without a lock (none to be had here) nothing of others' is touched.
  taken.folder.reset(new JobFolder(folder, std::move(lock.lock)));
  return taken;
}

JobFolder::JobFolder(const std::filesystem::path& folder, std::unique_ptr<QLockFile> lock)
    : path_(folder),
      lock_(std::move(lock)),
      leftovers_(lock_ ? LeftoverParts(folder) : LeftoverParts()),
      archive_(folder),
      names_(archive_),
      rules_(NameRulesFor(folder)) {}

JobFolder::~JobFolder() = default;

std::optional<LeftoverPart> JobFolder::TakeLeftover(const Text& videoId) { return leftovers_.Take(videoId); }

void JobFolder::Unlock() { lock_.reset(); }

}  // namespace vidlark
