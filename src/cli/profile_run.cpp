/*
 * Runs one profile's download job on a worker thread while the calling thread polls for stop
 * signals and redraws the live line. After the worker ends, the window's summary, message and
 * count of newly gone videos are copied into a ProfileEnd, and a desktop notice is sent when asked
 * for and worth it. ExitStatus and WorseStatus turn ends into exit codes, and ProfileTotal sums
 * several ends for one closing line. The RunControl lives on RunProfile's stack and is reached
 * through the job's settings, so the join must come before it goes out of scope.
 */
#include "cli/profile_run.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <thread>

#include "cli/desktop_notice.h"
#include "cli/terminal.h"
#include "job/job_texts.h"
#include "job/save_folders.h"
#include "util/code_page.h"

namespace vidlark::cli {
namespace {

// A cancelled job never notifies and a failed or refused one always does; a finished one notifies
// only if it saved, failed or found videos newly gone, e.g. savedNow 0, failed 0, newlyGone 2
// still gives a notice.
bool WorthANotice(const ProfileEnd& end, std::int32_t newlyGone) {
  if (end.outcome == JobOutcome::Cancelled) return false;
  if (end.outcome != JobOutcome::Finished) return true;  // the job itself failed or was refused
  return end.summary && (end.summary->savedNow > 0 || end.summary->failed > 0 || newlyGone > 0);
}

}  // namespace

ProfileEnd RunProfile(const ConsoleOptions& console, const JobSettings& settings, bool notify, std::FILE* out) {
  RunControl control;
  // The copy points at the local control, so a Cancel from this thread reaches the running job.
  JobSettings job = settings;
  job.control = &control;
  ConsoleWindow window(console, out);
  // As mkdir -p would: a new account has no ~/Videos yet. A folder that cannot
  // be made is the job's to report, before it asks anything.
  std::error_code ignored;
  // Errors are dropped on purpose.
  std::filesystem::create_directories(job.runDirectory, ignored);
  CreateSaveFolders(job.runDirectory, job.userId);

  // Atomic because the worker sets it and this thread reads it without a lock.
  std::atomic<bool> done{false};
  ProfileEnd end;
  // Only the worker writes end.outcome; it is read here only after the join.
  std::thread worker([&] {
    end.outcome = DownloadWorker(window, job);
    done = true;
  });
  // This thread only watches: signals, and the live line ten times a second.
  while (!done) {
    // The signal stays pending, so Cancel is called again on every pass until the worker returns.
    if (PendingStopSignal() != 0) control.Cancel();
    window.RedrawProgress(TakeContinued());
    // Waits up to ten 10 ms slices, leaving early when the job ends or a signal arrives, so a stop
    // is acted on within about 10 ms.
    for (int i = 0; i < 10 && !done && PendingStopSignal() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The window and `end` are read only after this, once the worker can no longer touch them.
  worker.join();
  window.Finish(end.outcome);
  end.summary = window.Summary();
  end.message = window.Message();
  end.newlyGone = window.NewlyGone();
  if (end.outcome == JobOutcome::Cancelled) end.stopSignal = PendingStopSignal();

  if (notify && WorthANotice(end, window.NewlyGone())) {
    // The window's words: its message, and below it what the job did.
    Text body = window.Message();
    if (end.summary) body += "\n" + EndDetailsText(*end.summary);
    NotifyDesktop(Texts().messageTitle, body);
  }
  return end;
}

int ExitStatus(const ProfileEnd& end) {
  // Any outcome but Finished, a cancel included, is kFailed.
  if (end.outcome != JobOutcome::Finished) return kFailed;
  return end.summary && end.summary->failed > 0 ? kSomeVideosFailed : 0;
}

int WorseStatus(int a, int b) {
  // kFailed ranks over kSomeVideosFailed over 0, and any other value ranks as 0; e.g.
  // WorseStatus(3, 1) is 1, and equal ranks keep `a`.
  auto rank = [](int status) { return status == kFailed ? 2 : status == kSomeVideosFailed ? 1 : 0; };
  return rank(b) > rank(a) ? b : a;
}

void ProfileTotal::Add(const ProfileEnd& end) {
  ++profiles_;
  // Counted even when the end has no summary; only the sums need one.
  if (end.outcome != JobOutcome::Finished) ++notFinished_;
  if (!end.summary) return;
  sum_.savedNow += end.summary->savedNow;
  sum_.alreadySaved += end.summary->alreadySaved;
  sum_.failed += end.summary->failed;
  sum_.gone += end.summary->gone;
}

void ProfileTotal::Print(bool json, std::FILE* out) const {
  if (json) {
    QJsonObject total{{"event", "total"},
                      {"profiles", profiles_},
                      {"notFinished", notFinished_},
                      {"saved", sum_.savedNow},
                      {"alreadySaved", sum_.alreadySaved},
                      {"failed", sum_.failed},
                      {"gone", sum_.gone}};
    std::fprintf(out, "%s\n", QJsonDocument(total).toJson(QJsonDocument::Compact).constData());
  } else {
    Text line = Local("共 ") + std::to_string(profiles_) + Local(" 个用户：") + CountsText(sum_);
    if (notFinished_ > 0) line += Local("；") + std::to_string(notFinished_) + Local(" 个用户未能完成");
    std::fprintf(out, "%s\n", ToTerminalText(line).c_str());
  }
  std::fflush(out);
}

}  // namespace vidlark::cli
