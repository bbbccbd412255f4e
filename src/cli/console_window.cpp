/*
 * Carries out the job's window on a console. Rows arrive through AddVideoRow and change through
 * SetVideoStatus, and a row is printed, as text or as a JSON line, only once it and every row
 * before it are final. Downloads under way are kept by row with their latest figures, and
 * RedrawProgress, run on its own timer, sums them into one live line that ClearProgressLine erases
 * before any other output. ShowEnd records the message and summary, printing them in text mode,
 * and Finish writes the JSON end line once the worker has returned. The output lock and the
 * figures lock are only ever taken one after the other.
 */
#include "cli/console_window.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "cli/progress_line.h"
#include "cli/terminal.h"
#include "util/code_page.h"
#include "util/qt_text.h"

namespace vidlark::cli {
namespace {

// Cancelled leaves the switch, so the return after it also covers any value outside the enum.
const char* OutcomeName(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Finished: return "finished";
    case JobOutcome::Failed: return "failed";
    case JobOutcome::Refused: return "refused";
    case JobOutcome::Cancelled: break;
  }
  return "cancelled";
}

}  // namespace

ConsoleWindow::ConsoleWindow(const ConsoleOptions& options, std::FILE* out) : options_(options), out_(out) {
  // The date filter is set once, from --since, and handed to the job through Filter.
  filter_.Set(options.since);
}

const DateFilter& ConsoleWindow::Filter() { return filter_; }

// The console has no start button; the end shows in the final line.
void ConsoleWindow::JobEnded() {}

// The returned row is the row's index in rows_, which the job later passes back as
// VideoRecord.row.
std::int32_t ConsoleWindow::AddVideoRow(const VideoRecord& video) {
  std::int32_t row = 0;
  {
    std::lock_guard lock(outputMutex_);
    rows_.push_back(Row{video.description, video.publishTimeText, video.mediaUrl, video.status, video.failure});
    row = static_cast<std::int32_t>(rows_.size() - 1);
  }
  // Called after the output lock is released, because DownloadStarted takes the figures lock and
  // the two are never held together.
  if (video.status == VideoStatus::Downloading) DownloadStarted(row);
  // A video already saved comes final: its line is printed as soon as those before it are.
  if (IsFinal(video.status)) {
    std::lock_guard lock(outputMutex_);
    PrintFinishedRows();
  }
  return row;
}

void ConsoleWindow::SetVideoStatus(const VideoRecord& video) {
  const std::int32_t row = video.row;
  const VideoStatus status = video.status;
  if (status == VideoStatus::Downloading) DownloadStarted(row);
  // A final row leaves the live line's sum before its line is printed.
  if (IsFinal(status)) DownloadEnded(row);
  std::lock_guard lock(outputMutex_);
  // A row outside rows_ is ignored here, although the download map has already been updated for
  // it.
  if (row < 0 || row >= static_cast<std::int32_t>(rows_.size())) return;
  rows_[static_cast<size_t>(row)].status = status;
  rows_[static_cast<size_t>(row)].failure = video.failure;
  if (IsFinal(status)) PrintFinishedRows();
}

void ConsoleWindow::DownloadStarted(std::int32_t row) {
  std::lock_guard lock(figuresMutex_);
  // try_emplace keeps the existing entry when a row starts again, so its figures and start time
  // are not reset.
  downloads_.try_emplace(row, Download{{}, std::chrono::steady_clock::now()});
  changed_ = true;
}

void ConsoleWindow::DownloadEnded(std::int32_t row) {
  std::lock_guard lock(figuresMutex_);
  downloads_.erase(row);
  changed_ = true;
}

void ConsoleWindow::PrintFinishedRows() {
  // Stops at the first row that is not final. Rows 0, 1 and 2 with row 1 final first print
  // nothing; once row 0 ends, rows 0 and 1 print and printed_ becomes 2.
  while (printed_ < static_cast<std::int32_t>(rows_.size()) && IsFinal(rows_[static_cast<size_t>(printed_)].status)) {
    PrintRow(printed_++);
  }
}

void ConsoleWindow::ShowDownloadProgress(std::int32_t row, const MediaDownloadProgress& progress) {
  // From inside the transfer: recorded, never drawn here.
  std::lock_guard lock(figuresMutex_);
  auto found = downloads_.find(row);
  // Progress for a row that is not under way, because it already ended or never started, is
  // dropped, so a late call cannot bring it back onto the live line.
  if (found == downloads_.end()) return;
  found->second.figures = progress;
  changed_ = true;
}

// Nobody has to press OK on a console: the message is printed and the job goes on to its end.
void ConsoleWindow::ShowEnd(const Text&, const Text& text, const std::optional<JobSummary>& summary,
                            const RunControl&) {
  std::lock_guard lock(outputMutex_);
  message_ = text;
  summary_ = summary;
  // In JSON mode only the message and summary are recorded here; Finish prints them.
  if (options_.json) return;  // the outcome line carries it
  ClearProgressLine();
  // The counts and the folder, then why the job ended early, before the
  // message, which stays the last line.
  if (summary_) {
    std::fprintf(out_, "%s  %s\n", ToTerminalText(CountsText(*summary_)).c_str(),
                 ToTerminalText(FolderText(*summary_)).c_str());
    if (summary_->endReason) std::fprintf(out_, "%s\n", ToTerminalText(ReasonText(summary_->endReason)).c_str());
  }
  std::fprintf(out_, "%s\n", ToTerminalText(text).c_str());
  std::fflush(out_);
}

void ConsoleWindow::ShowRetryWait(std::int32_t, std::chrono::seconds left) {
  std::lock_guard lock(figuresMutex_);
  // A wait of zero or less clears the countdown.
  if (left.count() > 0) {
    waitUntil_ = std::chrono::steady_clock::now() + left;
  } else {
    waitUntil_.reset();
  }
  changed_ = true;
}

void ConsoleWindow::ShowSlowedDown(bool slowed) {
  std::lock_guard lock(figuresMutex_);
  slowed_ = slowed;
  changed_ = true;
}

void ConsoleWindow::RedrawProgress(bool force) {
  // Nothing is drawn when stdout is not a terminal, or when the output is JSON.
  if (!options_.liveProgress || options_.json) return;
  // The figures are copied out; the line is made and printed without their lock.
  std::string line;
  {
    std::lock_guard lock(figuresMutex_);
    // A wait replaces the download figures and is rebuilt on every call, whatever changed_ says,
    // so the countdown keeps ticking.
    if (waitUntil_) {
      // Rounded up, so 0.2 s left shows as 1 s; once the time has passed, the max below shows 0.
      auto left = std::chrono::ceil<std::chrono::seconds>(*waitUntil_ - std::chrono::steady_clock::now());
      line =
          "  waiting " + std::to_string(std::max<std::int64_t>(left.count(), 0)) + " s: the server asked to slow down";
    } else {
      // With no download under way and no wait, the function returns without printing.
      if (downloads_.empty()) return;
      if (!changed_ && !force) return;
      changed_ = false;
      // The downloads under way as one, named by the first row: all their bytes
      // and rate, and the share and time left of those whose size is known.
      ProgressFigures figures;
      // downloads_ is ordered by row, so the line is named by the lowest row under way; elapsed
      // runs from the earliest start among them.
      auto started = downloads_.begin()->second.started;
      for (const auto& [row, download] : downloads_) {
        figures.received += download.figures.received;
        figures.resumed += download.figures.resumedFrom;
        if (download.figures.total) {
          figures.knownReceived += download.figures.received;
          figures.knownResumed += download.figures.resumedFrom;
          // Uses the larger of total and received, so a download that passes its announced size
          // cannot push the share past 100%: a total of 900 with 1000 received counts as 1000.
          figures.knownTotal += std::max(*download.figures.total, download.figures.received);
        }
        started = std::min(started, download.started);
      }
      figures.elapsed = std::chrono::steady_clock::now() - started;
      line = FormatProgressLine(downloads_.begin()->first, figures, TerminalColumns(out_), slowed_);
    }
  }
  std::lock_guard lock(outputMutex_);
  // "\r" returns to the start of the line and ESC[K clears to its end, so each redraw overwrites
  // the last one in place.
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  std::fflush(out_);
  lineShown_ = true;
}

void ConsoleWindow::Finish(JobOutcome outcome) {
  std::lock_guard lock(outputMutex_);
  ClearProgressLine();
  if (options_.json) {
    QJsonObject end{{"outcome", OutcomeName(outcome)}};
    // A cancelled job carries no message in its end line.
    if (outcome != JobOutcome::Cancelled) end.insert("message", ToQString(message_));
    if (summary_) {
      end.insert("saved", summary_->savedNow);
      end.insert("alreadySaved", summary_->alreadySaved);
      end.insert("failed", summary_->failed);
      end.insert("gone", summary_->gone);
      end.insert("folder", PathToQString(summary_->folder));
      if (summary_->endReason) end.insert("reason", ToQString(ReasonText(summary_->endReason)));
    }
    PrintJson("end", end);
  }
  std::fflush(out_);
}

std::optional<JobSummary> ConsoleWindow::Summary() {
  std::lock_guard lock(outputMutex_);
  return summary_;
}

Text ConsoleWindow::Message() {
  std::lock_guard lock(outputMutex_);
  return message_;
}

std::int32_t ConsoleWindow::NewlyGone() {
  std::lock_guard lock(outputMutex_);
  return newlyGone_;
}

void ConsoleWindow::ShowGone(const ArchivedVideo& video) {
  std::lock_guard lock(outputMutex_);
  // Every gone video is counted, in both modes; NewlyGone returns the count.
  ++newlyGone_;
  const QString file = QString::fromUtf8(video.file.data(), static_cast<qsizetype>(video.file.size()));
  if (options_.json) {
    PrintJson("gone", QJsonObject{{"id", ToQString(video.id)}, {"file", file}});
  } else {
    ClearProgressLine();
    std::fprintf(out_, "%s%s\n", ToTerminalText(Local("已从主页消失：")).c_str(), ToTerminalText(ToText(file)).c_str());
  }
  std::fflush(out_);
}

void ConsoleWindow::PrintJson(const char* event, QJsonObject members) {
  QJsonObject line{{"event", event}, {"userId", ToQString(options_.userId)}};
  // The caller's members are inserted after "event" and "userId", so a member with either key
  // replaces it.
  for (auto member = members.begin(); member != members.end(); ++member) line.insert(member.key(), member.value());
  std::fprintf(out_, "%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
}

void ConsoleWindow::ClearProgressLine() {
  // Erases only a line that was actually drawn, so text output without a live line gets no stray
  // escape codes.
  if (!lineShown_) return;
  std::fprintf(out_, "\r\033[K");
  lineShown_ = false;
}

void ConsoleWindow::PrintRow(std::int32_t row) {
  const Row& video = rows_[static_cast<size_t>(row)];
  const Text& statusText = StatusText(video.status);
  const Text reason = ReasonText(video.failure);
  ClearProgressLine();
  if (options_.json) {
    QJsonObject line{{"number", row + 1},
                     {"description", ToQString(video.description)},
                     {"publishTime", ToQString(video.publishTime)},
                     {"url", ToQString(video.videoUrl)},
                     {"status", IsSaved(video.status) ? "saved" : "failed"},
                     {"statusText", ToQString(statusText)}};
    if (video.status == VideoStatus::Failed && !reason.empty()) line.insert("reason", ToQString(reason));
    PrintJson("video", line);
  } else {
    Text status = statusText;
    // The reason is appended only for Failed rows that have one.
    if (video.status == VideoStatus::Failed && !reason.empty()) status += Local("：") + reason;
    std::fprintf(out_, "%4d  %s  %s  %s\n", row + 1, ToTerminalText(video.description).c_str(),
                 ToTerminalText(video.publishTime).c_str(), ToTerminalText(status).c_str());
    // With --verbose, the media URL goes on an indented line below the row.
    if (options_.verbose) std::fprintf(out_, "      %s\n", ToTerminalText(video.videoUrl).c_str());
  }
  std::fflush(out_);
}

}  // namespace vidlark::cli
