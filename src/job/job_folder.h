// The user's folder as one job holds it, as one object: its lock (no other
// job works in it meanwhile), what earlier runs left there to resume, its
// archive, and the names of the files being saved into it. Taken before the
// job asks anything, let go when the job ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "job/archive_writer.h"
#include "job/file_name.h"
#include "job/name_claims.h"
#include "job/partial_file.h"

class QLockFile;

namespace vidlark {

// A folder's lock, as a job holds it while it works there: held (`lock`),
// held by another (`inUse`), or neither where the file system has no locks.
struct FolderLock {
  std::unique_ptr<QLockFile> lock;
  bool inUse = false;
  FolderLock();
  FolderLock(FolderLock&&) noexcept;
  FolderLock& operator=(FolderLock&&) noexcept;
  ~FolderLock();
};
FolderLock LockFolder(const std::filesystem::path& folder);

class JobFolder {
 public:
  // Why a folder could not be taken.
  enum class Refusal {
    None,
    NotWritable,  // nothing can be created in it: `error`
    InUse,        // another job holds its lock
  };
  struct Taken;

  // Takes `folder` for one job: the check that it can be written, its lock,
  // the sweep of an earlier run's leftovers, its archive. Where no lock can be
  // had at all (a file system without them) the job goes on without one, and
  // touches nothing an earlier run left.
  static Taken Take(const std::filesystem::path& folder);
  ~JobFolder();
  JobFolder(const JobFolder&) = delete;
  JobFolder& operator=(const JobFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // What names the folder's file system takes.
  const NameRules& Rules() const { return rules_; }
  ArchiveWriter& Archive() { return archive_; }
  NameClaims& Names() { return names_; }
  // What an earlier run left of the video's file, once.
  std::optional<LeftoverPart> TakeLeftover(const Text& videoId);
  // Lets the next job take the folder; nothing more is saved by this one.
  void Unlock();

 private:
  JobFolder(const std::filesystem::path& folder, std::unique_ptr<QLockFile> lock);

  const std::filesystem::path path_;
  std::unique_ptr<QLockFile> lock_;  // none where the file system has no locks
  // Only the lock's holder may sweep or take over what a run left behind.
  LeftoverParts leftovers_;
  ArchiveWriter archive_;
  NameClaims names_;
  NameRules rules_;
};

struct JobFolder::Taken {
  std::unique_ptr<JobFolder> folder;  // none when refused
  Refusal refusal = Refusal::None;
  std::error_code error;
};

}  // namespace vidlark
