/*
 * Checks each profile's archive folder in turn, reporting every video either as a JSON line or as
 * terminal text, with a throttled progress line drawn while output goes to a terminal. When a
 * repair is asked for and anything is missing or damaged, RepairProfile runs the profile's job to
 * fetch those videos again and then checks the folder once more. A stop signal is polled from the
 * progress callback and cancels the check. It is also noticed at the end of a repair. Either way,
 * the run ends with 128 plus the signal.
 */
#include "cli/archive_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <map>

#include "cli/profile_run.h"
#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "job/archive_repair.h"
#include "job/archive_verify.h"
#include "job/failure_reason.h"
#include "job/save_folders.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

// These are the fixed state names written into the JSON "state" field.
const char* StateName(CheckedVideo::State state) {
  switch (state) {
    case CheckedVideo::State::Whole: return "whole";
    case CheckedVideo::State::Missing: return "missing";
    case CheckedVideo::State::Damaged: return "damaged";
    case CheckedVideo::State::Unverified: return "unverified";
  }
  return "";
}

void PrintJson(const QJsonObject& object, std::FILE* out) {
  // Compact output keeps each object on one line, so the output is one JSON object per line.
  std::fprintf(out, "%s\n", QJsonDocument(object).toJson(QJsonDocument::Compact).constData());
}

// The live line: files, bytes and the rate, redrawn at most ten times a second.
class LiveLine {
 public:
  // on_ is false when output is not a terminal, so piped output never receives the carriage
  // returns and escape codes.
  explicit LiveLine(std::FILE* out) : out_(out), on_(IsTerminal(out)) {}
  void Show(const VerifyProgress& progress) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    // drawn_ starts at the clock's epoch, so the first report normally draws. After that, reports
    // that arrive within 100 ms of the last drawing are skipped.
    if (now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // This is the average rate since the line was created; for example, 50 MB read over 10 s shows
    // 5 MB/s. The check on seconds avoids dividing by zero.
    const auto rate = seconds > 0 ? static_cast<std::uint64_t>(static_cast<double>(progress.bytesRead) / seconds) : 0;
    std::string line = ToTerminalText(Local("校验 ") + std::to_string(progress.filesDone) + "/" +
                                      std::to_string(progress.files) + Local(" 个文件  ")) +
                       FormatBytes(progress.bytesRead) + "  " + FormatBytes(rate) + "/s";
    // The line is cut to one less than the terminal width, but never below 10, so it does not wrap
    // and the carriage return can redraw it in place; 80 columns allow 79.
    const auto columns = static_cast<std::size_t>(std::max(TerminalColumns(out_) - 1, 10));
    if (line.size() > columns) line.resize(columns);
    // The carriage return goes back to the start of the line, and ESC [K erases whatever a longer
    // earlier line left behind.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    std::fflush(out_);
    shown_ = true;
  }
  void Clear() {
    // Clear only emits an escape code if a live line was actually drawn, so plain output stays
    // untouched.
    if (!shown_) return;
    std::fprintf(out_, "\r\x1b[K");
    shown_ = false;
  }

 private:
  std::FILE* out_;
  const bool on_;
  bool shown_ = false;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_;
};

void Say(const QJsonObject& event, const Text& line, bool json, std::FILE* out) {
  if (json) {
    PrintJson(event, out);
  } else {
    std::fprintf(out, "%s\n", ToTerminalText(line).c_str());
  }
}

// Fetches again what `checked` found missing or damaged; the check after it,
// or none when a stop signal ended the repair (the names it changed are back).
std::optional<VerifyResult> RepairProfile(const Text& userId, const std::filesystem::path& folder,
                                          const VerifyResult& checked, const Repair& repair, bool json,
                                          std::FILE* out) {
  ConsoleOptions console = repair.console;
  console.userId = userId;
  JobSettings settings = repair.settingsFor(userId);
  settings.stopAtSaved = 0;  // the whole profile: the videos to fetch may be its oldest
  // The repair is handed the list of videos that were not whole, along with a callback that runs
  // this profile's job and reports how the job ended.
  const RepairResult repaired = RepairArchive(folder, checked.notWhole, [&] {
    const ProfileEnd end = RunProfile(console, settings, false, out);
    return RepairJobEnd{end.outcome, end.message};
  });
  // A folder that is in use is reported through the same InUse refusal that a check uses.
  if (repaired.inUse) {
    VerifyResult refused;
    refused.refusal = VerifyResult::Refusal::InUse;
    return refused;
  }
  // Only a cancellation with a stop signal still pending gives no result. A cancellation without a
  // signal falls through and is checked again like any other outcome.
  if (repaired.outcome == JobOutcome::Cancelled && PendingStopSignal() != 0) return std::nullopt;
  for (const RepairOutcome& settled : repaired.outcomes) {
    QJsonObject event{{"event", settled.repaired ? "repaired" : "notRepaired"},
                      {"userId", ToQString(userId)},
                      {"id", ToQString(settled.id)},
                      {"file", ToQString(settled.file)}};
    if (!settled.repaired) event.insert("reason", ToQString(settled.why));
    Say(event, RepairOutcomeText(settled), json, out);
  }
  RunControl control;
  // The second check has no callbacks, so it prints no per-video lines, and its fresh control is
  // not cancelled anywhere here.
  return VerifyArchive(folder, control);
}

}  // namespace

int VerifyProfiles(const std::vector<Text>& userIds, const std::filesystem::path& runDirectory, bool json,
                   std::FILE* out, const std::optional<Repair>& repair) {
  InstallStopSignals();
  int status = 0;
  for (const Text& userId : userIds) {
    if (userIds.size() > 1 && !json) {
      std::fprintf(out, "%s\n", ToTerminalText(Local("—— 用户ID ") + userId + Local(" ——")).c_str());
    }
    const std::filesystem::path folder = UserFolder(runDirectory, userId);
    // Each profile gets its own control, which the progress callback cancels when a stop signal is
    // pending.
    RunControl control;
    LiveLine live(out);
    VerifyResult result = VerifyArchive(
        folder, control,
        [&](const CheckedVideo& video) {
          // The live line is erased before each video line, so the two are not printed together on
          // one terminal line.
          live.Clear();
          if (json) {
            PrintJson({{"event", "verify"},
                       {"userId", ToQString(userId)},
                       {"id", ToQString(video.video.id)},
                       {"file", QString::fromStdString(video.video.file)},
                       {"state", StateName(video.state)},
                       {"reason", ToQString(CheckReasonText(video))}},
                      out);
          } else {
            std::fprintf(out, "%s  %s  %s\n", ToTerminalText(StateText(video.state)).c_str(),
                         ToTerminalText(Utf8ToGbk(video.video.file)).c_str(),
                         ToTerminalText(CheckReasonText(video)).c_str());
          }
          std::fflush(out);
        },
        [&](const VerifyProgress& progress) {
          // Because cancellation is polled here, a stop takes effect at the next progress report,
          // not the instant it arrives.
          if (PendingStopSignal() != 0) control.Cancel();
          live.Show(progress);
        });
    live.Clear();
    switch (result.refusal) {
      case VerifyResult::Refusal::Cancelled:
        std::fprintf(stderr, "vidlark-cli: interrupted\n");
        // This follows the shell convention of 128 plus the signal number: SIGINT, which is 2,
        // gives 130.
        return 128 + PendingStopSignal();
      case VerifyResult::Refusal::InUse:
      case VerifyResult::Refusal::NotReadable: {
        const Text why = RefusalText(result, folder);
        if (json) {
          PrintJson({{"event", "verified"}, {"userId", ToQString(userId)}, {"message", ToQString(why)}}, out);
        } else {
          std::fprintf(out, "%s\n", ToTerminalText(why).c_str());
        }
        // A refusal marks the run with status 1 and skips to the next profile, with no counts and
        // no repair.
        status = 1;
        continue;
      }
      case VerifyResult::Refusal::None: break;
    }
    for (const std::string& name : result.ignoredLines) {
      Say({{"event", "ignored"}, {"userId", ToQString(userId)}, {"file", QString::fromStdString(name)}},
          IgnoredLineText(name), json, out);
    }
    // Only missing or damaged videos start a repair; unverified ones alone never do.
    if (repair && (result.counts.missing > 0 || result.counts.damaged > 0)) {
      if (!json) std::fprintf(out, "%s\n", ToTerminalText(VerifyCountsText(result.counts)).c_str());
      const std::int32_t recorded = result.digestsRecorded;
      std::optional<VerifyResult> after = RepairProfile(userId, folder, result, *repair, json, out);
      if (!after) {
        std::fprintf(stderr, "vidlark-cli: interrupted; the files set aside have their names back\n");
        return 128 + PendingStopSignal();
      }
      result = std::move(*after);
      // Digests written by the first check are added to those the second check writes, so 3 and 2
      // are reported as 5.
      result.digestsRecorded += recorded;
      // No newline is printed here, so the next text line continues straight after this prefix.
      if (!json) std::fprintf(out, "%s", ToTerminalText(Local("修复后：")).c_str());
    }
    const VerifyCounts& counts = result.counts;
    if (json) {
      QJsonObject verified{{"event", "verified"},
                           {"userId", ToQString(userId)},
                           {"whole", counts.whole},
                           {"missing", counts.missing},
                           {"damaged", counts.damaged},
                           {"unverified", counts.unverified},
                           {"digestsRecorded", result.digestsRecorded}};
      // As the text says it: the digests of unverified lines could not be written, and why.
      if (result.recordError) {
        verified.insert("recordError", ToQString(SystemErrorText(result.recordError.value())));
      }
      PrintJson(verified, out);
    } else {
      if (result.digestsRecorded > 0) {
        std::fprintf(out, "%s\n",
                     ToTerminalText(Local("已记录 ") + std::to_string(result.digestsRecorded) +
                                    Local(" 个未校验视频的内容校验值：下次校验将完整核对"))
                         .c_str());
      }
      if (result.recordError) {
        std::fprintf(
            out, "%s\n",
            ToTerminalText(Local("无法记录内容校验值：") + SystemErrorText(result.recordError.value())).c_str());
      }
      std::fprintf(out, "%s\n", ToTerminalText(VerifyCountsText(counts)).c_str());
    }
    std::fflush(out);
    // A refusal always leaves 1, even after an earlier 3, because it assigns 1 directly. Missing
    // or damaged videos raise 0 to 3 but never replace 1. So the result is 1 if any profile was
    // refused, otherwise 3 if any had missing or damaged videos, otherwise 0.
    if (counts.missing > 0 || counts.damaged > 0) status = status == 1 ? 1 : 3;
  }
  return status;
}

}  // namespace vidlark::cli
