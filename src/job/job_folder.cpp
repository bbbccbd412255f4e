#include "job/job_folder.h"

#include <QLockFile>

#include "job/save_folders.h"
#include "util/qt_text.h"

namespace vidlark {

JobFolder::Taken JobFolder::Take(const std::filesystem::path& folder) {
  Taken taken;
  // Checked before anything is asked: a job that could save nothing ends at
  // once, saying where and why, instead of failing every video.
  if (std::error_code error = TryWriteIn(folder)) {
    taken.refusal = Refusal::NotWritable;
    taken.error = error;
    return taken;
  }
  auto lock = std::make_unique<QLockFile>(PathToQString(folder / ".vidlark.lock"));
  // Held for the whole job however long it runs: stale only once its owner has died.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    if (lock->error() == QLockFile::LockFailedError) {
      taken.refusal = Refusal::InUse;
      return taken;
    }
    lock.reset();  // no lock to be had here: nothing of others' is touched
  }
  taken.folder.reset(new JobFolder(folder, std::move(lock)));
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
