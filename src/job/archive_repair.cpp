/*
 * Repairs a user folder's archive in three steps. Damaged video files are renamed aside under the
 * folder lock, the redownload job runs with the lock released, and then, under the lock again,
 * each missing or damaged video is checked against the archive's size and hash. A whole file
 * counts as repaired; for any other, the set-aside copy goes back and a reason is given. When the
 * job is cancelled, set-aside copies return unless their video came whole meanwhile, and no
 * outcomes are reported.
 */
#include "job/archive_repair.h"

#include "job/content_hash.h"
#include "job/job_folder.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

// symlink_status: a link, even a dangling one, counts as there and is never followed.
bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(OpenablePath(path), ignored));
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(OpenablePath(path), ignored));
}

// The first free name: "x.damaged", then "x.damaged.2", "x.damaged.3" and so on.
std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".damaged";
  for (int n = 2; Exists(aside); ++n) {
    aside = file;
    aside += ".damaged." + std::to_string(n);
  }
  return aside;
}

// Only a video's own regular file is renamed: never one of the program's
// files, a folder, a link or a FIFO that stands at a video's name.
std::map<Text, std::filesystem::path> SetDamagedAside(const std::filesystem::path& userFolder,
                                                      const std::vector<CheckedVideo>& found) {
  std::map<Text, std::filesystem::path> aside;
  for (const CheckedVideo& video : found) {
    // Missing videos have no file to move; names that are not video files are left alone.
    if (video.state != CheckedVideo::State::Damaged || !IsVideoFileName(video.video.file)) continue;
    const std::filesystem::path file = FileInFolder(userFolder, video.video.file);
    if (!IsRegularFile(file)) continue;
    const std::filesystem::path moved = AsideName(file);
    std::error_code error;
    std::filesystem::rename(OpenablePath(file), OpenablePath(moved), error);
    // Only renames that worked are recorded, so PutBack only ever restores what was moved.
    if (!error) aside[video.video.id] = moved;
  }
  return aside;
}

// The file at the archive's name is the video as the archive recorded it.
bool WholeAgain(const std::filesystem::path& file, const ArchivedVideo& known) {
  if (!IsRegularFile(file)) return false;
  std::optional<FileDigest> digest = HashFile(file);
  // With no hash in the archive, the size alone decides.
  return digest && digest->size == known.size && (known.sha256.empty() || digest->sha256 == known.sha256);
}

void PutBack(const std::filesystem::path& userFolder, const CheckedVideo& video,
             const std::map<Text, std::filesystem::path>& aside) {
  auto moved = aside.find(video.video.id);
  const std::filesystem::path name = FileInFolder(userFolder, video.video.file);
  // Nothing goes back when the video was not set aside or a file already stands at its name, so a
  // fresh download is never overwritten.
  if (moved == aside.end() || Exists(name)) return;
  std::error_code ignored;
  std::filesystem::rename(OpenablePath(moved->second), OpenablePath(name), ignored);
}

std::vector<RepairOutcome> Settle(const std::filesystem::path& userFolder, const std::vector<CheckedVideo>& found,
                                  const std::map<Text, std::filesystem::path>& aside, const RepairJobEnd& end) {
  const ArchiveIndex archive = ReadArchive(userFolder);
  std::vector<RepairOutcome> outcomes;
  for (const CheckedVideo& video : found) {
    if (video.state != CheckedVideo::State::Missing && video.state != CheckedVideo::State::Damaged) continue;
    const ArchivedVideo* known = archive.Find(video.video.id);
    // The archive's current name is preferred over the one that was checked.
    const std::string name = known != nullptr ? known->file : video.video.file;
    RepairOutcome settled{video.video.id, Utf8ToGbk(name), false, Text()};
    // A damaged copy that is still at its name (it could not be set aside) is no repair.
    const bool replaced = video.state == CheckedVideo::State::Missing || aside.contains(video.video.id);
    if (known != nullptr && replaced && WholeAgain(FileInFolder(userFolder, name), *known)) {
      settled.repaired = true;
    } else {
      PutBack(userFolder, video, aside);
      // The first reason that holds: gone from the homepage, then the job not finished with its
      // message, else the redownload failed.
      settled.why = known != nullptr && known->goneSince  ? Local("已从主页消失")
                    : end.outcome != JobOutcome::Finished ? Local("下载任务没有完成：") + end.message
                                                          : Local("重新下载失败");
    }
    outcomes.push_back(std::move(settled));
  }
  return outcomes;
}

}  // namespace

Text RepairOutcomeText(const RepairOutcome& settled) {
  return settled.repaired ? Local("已修复：") + settled.file : Local("无法修复：") + settled.why + "  " + settled.file;
}

RepairResult RepairArchive(const std::filesystem::path& userFolder, const std::vector<CheckedVideo>& found,
                           const std::function<RepairJobEnd()>& job) {
  RepairResult result;
  std::map<Text, std::filesystem::path> aside;
  {
    // The lock is held only while renaming, and released before job() runs.
    FolderLock lock = LockFolder(userFolder);
    // In use: nothing is renamed and the job never runs.
    if (lock.inUse) {
      result.inUse = true;
      result.outcome = JobOutcome::Failed;
      return result;
    }
    aside = SetDamagedAside(userFolder, found);
  }
  const RepairJobEnd end = job();
  result.outcome = end.outcome;
  // Taken again for settling and held until return.
  FolderLock lock = LockFolder(userFolder);
  if (end.outcome == JobOutcome::Cancelled) {
    // Stopped: every name changed goes back, unless its video came whole meanwhile.
    const ArchiveIndex archive = ReadArchive(userFolder);
    // Every checked video is tried; PutBack ignores those that were never set aside.
    for (const CheckedVideo& video : found) {
      const ArchivedVideo* known = archive.Find(video.video.id);
      if (known == nullptr || !WholeAgain(FileInFolder(userFolder, known->file), *known)) {
        PutBack(userFolder, video, aside);
      }
    }
    return result;
  }
  // Only a job that was not cancelled yields outcomes, one per missing or damaged video.
  result.outcomes = Settle(userFolder, found, aside, end);
  return result;
}

}  // namespace vidlark
