#include "job/archive_repair.h"

#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

bool Exists(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(OpenablePath(path), ignored);
}

std::filesystem::path AsideName(const std::filesystem::path& file) {
  std::filesystem::path aside = file;
  aside += ".damaged";
  for (int n = 2; Exists(aside); ++n) {
    aside = file;
    aside += ".damaged." + std::to_string(n);
  }
  return aside;
}

}  // namespace

Text RepairOutcomeText(const RepairOutcome& settled) {
  return settled.repaired ? Local("已修复：") + settled.file : Local("无法修复：") + settled.why + "  " + settled.file;
}

std::map<Text, std::filesystem::path> SetDamagedAside(const std::filesystem::path& userFolder,
                                                      const std::vector<CheckedVideo>& notWhole) {
  std::map<Text, std::filesystem::path> aside;
  for (const CheckedVideo& video : notWhole) {
    if (video.state != CheckedVideo::State::Damaged) continue;
    const std::filesystem::path file = FileInFolder(userFolder, video.video.file);
    const std::filesystem::path moved = AsideName(file);
    std::error_code error;
    std::filesystem::rename(OpenablePath(file), OpenablePath(moved), error);
    if (!error) aside[video.video.id] = moved;
  }
  return aside;
}

std::vector<RepairOutcome> SettleRepair(const std::filesystem::path& userFolder,
                                        const std::vector<CheckedVideo>& notWhole,
                                        const std::map<Text, std::filesystem::path>& aside, JobOutcome outcome,
                                        const Text& message) {
  const ArchiveIndex archive = ReadArchive(userFolder);
  std::vector<RepairOutcome> outcomes;
  for (const CheckedVideo& video : notWhole) {
    if (video.state != CheckedVideo::State::Missing && video.state != CheckedVideo::State::Damaged) continue;
    const ArchivedVideo* known = archive.Find(video.video.id);
    const std::string name = known != nullptr ? known->file : video.video.file;
    RepairOutcome settled{video.video.id, Utf8ToGbk(name), false, Text()};
    // A file under the archive's name now is the job's fresh copy: the damaged one is aside.
    const bool fetched = known != nullptr && Exists(FileInFolder(userFolder, name));
    auto moved = aside.find(video.video.id);
    if (fetched && (video.state == CheckedVideo::State::Missing || moved != aside.end())) {
      settled.repaired = true;
    } else {
      if (moved != aside.end() && !Exists(FileInFolder(userFolder, video.video.file))) {
        std::error_code ignored;
        std::filesystem::rename(OpenablePath(moved->second), OpenablePath(FileInFolder(userFolder, video.video.file)),
                                ignored);
      }
      settled.why = known != nullptr && known->goneSince ? Local("已从主页消失")
                    : outcome != JobOutcome::Finished    ? Local("下载任务没有完成：") + message
                                                         : Local("重新下载失败");
    }
    outcomes.push_back(std::move(settled));
  }
  return outcomes;
}

}  // namespace vidlark
