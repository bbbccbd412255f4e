#include "job/download_job.h"

#include "job/job_texts.h"
#include "job/list_page.h"
#include "job/nfo_sidecar.h"
#include "job/page_fetch.h"
#include "job/save_folders.h"
#include "job/share_page.h"
#include "job/user_id.h"
#include "job/video_completion.h"
#include "job/video_file.h"
#include "net/http_request.h"
#include "util/file_path.h"
#include "util/qt_text.h"
#include "util/timestamp.h"

namespace vidlark {
namespace {

const RunControl& IdleControl() {
  static const RunControl idle;
  return idle;
}

}  // namespace

DownloadJob::DownloadJob(JobWindow& window, const JobSettings& settings)
    : window_(window),
      settings_(settings),
      control_(settings.control ? *settings.control : IdleControl()),
      userId_(CheckedUserId(settings.userId)),
      userFolder_(UserFolder(settings.runDirectory, userId_.value_or(Text()))),
      hostWaits_(window, control_, settings.retryWaits, settings.pageGap) {}

DownloadJob::~DownloadJob() = default;

bool DownloadJob::Proceed() const { return control_.WaitWhilePaused(); }

DownloadJob::Flow DownloadJob::EndJob(const Text& message, JobOutcome outcome, const FailureReason& reason) {
  // The end comes after the last download has ended.
  if (pool_) pool_->WaitForAll();
  Text shown = message;
  FailureReason endReason = reason;
  // When the message shows, everything saved is on the disk for good, or
  // the job failed, saying why: an archive that lost lines is no success.
  if (folder_) {
    if (std::error_code error = folder_->Archive().Flush()) {
      if (IsOutOfSpace(error.value())) {
        tally_.NoteDiskFull();
      } else {
        shown = Texts().failed;
        outcome = JobOutcome::Failed;
        endReason = FailureReason::Of(FailureReason::Kind::ArchiveNotWritten, error.value());
      }
    }
  }
  if (tally_.DiskFull()) {
    shown = Texts().diskFull;
    outcome = JobOutcome::Failed;
  }
  if (!Proceed()) return Flow::Cancelled;
  JobSummary summary = tally_.Summary();
  summary.folder = userFolder_;
  summary.endReason = endReason;
  // The folder is free before the window allows the next job, which may
  // start while this one's message is still open.
  if (folder_) folder_->Unlock();
  window_.JobEnded();
  if (!Proceed()) return Flow::Cancelled;
  outcome_ = outcome;
  window_.ShowEnd(Texts().messageTitle, shown, summary, control_);
  return control_.IsCancelled() ? Flow::Cancelled : Flow::Ended;
}

std::optional<DownloadJob::Flow> DownloadJob::TakeFolder() {
  JobFolder::Taken taken = JobFolder::Take(userFolder_);
  switch (taken.refusal) {
    case JobFolder::Refusal::NotWritable:
      return EndJob(Texts().folderNotWritable + PathText(userFolder_), JobOutcome::Failed,
                    FailureReason::Of(FailureReason::Kind::FolderNotWritable, taken.error.value()));
    case JobFolder::Refusal::InUse: return EndJob(Texts().folderInUse, JobOutcome::Failed);
    case JobFolder::Refusal::None: break;
  }
  folder_ = std::move(taken.folder);
  gone_.emplace(folder_->Archive());
  downloads_ = std::make_unique<VideoDownloads>(window_, settings_, control_, hostWaits_, *folder_, tally_, *userId_);
  return std::nullopt;
}

void DownloadJob::RunLoop() {
  RunControl::Scope scope(&control_);
  // The front-ends check the ID before they create its folder; a job handed
  // another touches nothing.
  if (!userId_) {
    if (!Proceed()) return;
    window_.JobEnded();
    outcome_ = JobOutcome::Refused;
    window_.ShowEnd(Texts().messageTitle, UserIdRuleText(), std::nullopt, control_);
    return;
  }
  if (TakeFolder()) return;
  if (settings_.writeNfo && !WriteMissingSidecars()) return;
  if (settings_.parallelDownloads > 1) {
    auto threads = static_cast<std::size_t>(settings_.parallelDownloads);
    pool_ = std::make_unique<DownloadPool>(threads, control_);
  }
  pages_ = std::make_unique<SharePageSource>(hostWaits_, control_, settings_.serviceUrl, settings_.parallelDownloads);
  JsonDocument document;
  Text maxTime = "0";
  for (std::int32_t page = 0;; ++page) {
    if (page == settings_.maxListPages) {
      EndJob(Texts().failed, JobOutcome::Failed, FailureReason::Of(FailureReason::Kind::TooManyPages));
      return;
    }
    if (!Proceed()) return;
    FetchedPage fetched =
        FetchPage(hostWaits_, ListPageUrl(settings_.serviceUrl, page * ListPageSize, *userId_, maxTime));
    if (control_.IsCancelled()) return;
    ListPage listed = ReadListPage(document, fetched);
    maxTime = listed.maxTime;
    const std::int32_t count = listed.items.GetCount();
    for (std::int32_t k = 0; k < count; ++k) {
      if (ProcessVideo(listed.items, k) != Flow::Continue) return;
    }
    pageStart_ += count;
    if (std::optional<PageEnd> end = EndOfList(listed, fetched)) {
      if (end->wholeList) NoteGone();
      EndJob(end->message, end->outcome, end->reason);
      return;
    }
  }
}

DownloadJob::Flow DownloadJob::ProcessVideo(JsonDocument& items, std::int32_t index) {
  // No later file would fare better on a full disk: the job ends, saying why.
  if (SavingFailed()) return EndJob(Texts().failed, JobOutcome::Failed);
  // A video the archive completes needs no page.
  auto archived = [this](VideoRecord& next) { return CompleteFromArchive(next, folder_->Archive(), userFolder_); };
  if (!pages_->FetchAhead(items, index, pageStart_, archived)) return Flow::Cancelled;
  VideoRecord video = ReadListItem(items, index);
  gone_->Listed(video.id);
  if (!CompleteFromArchive(video, folder_->Archive(), userFolder_) && !FetchSharePage(video, pageStart_ + index)) {
    return Flow::Cancelled;
  }
  if (std::optional<Flow> ended = ApplyDateFilter(video)) return *ended;
  DecideStatus(video);
  // Listed even when cancelled meanwhile: a file the archive learnt here has its row.
  video.row = window_.AddVideoRow(video);
  if (control_.IsCancelled()) return Flow::Cancelled;
  if (IsFinal(video.status)) tally_.Count(video.status);
  // A file saved before the archive knew it: its sidecar, from what the share page said.
  if (video.status == VideoStatus::AlreadySaved && settings_.writeNfo && !FileExists(SidecarPath(video.path))) {
    WriteSidecarOf(ArchivedVideoOf(video, 0));
  }
  Flow counted = CountSaved(video.status == VideoStatus::AlreadySaved);
  if (IsFinal(video.status) || counted != Flow::Continue) return counted;
  return StartDownload(video);
}

bool DownloadJob::FetchSharePage(VideoRecord& video, std::int64_t position) {
  if (!Proceed()) return false;
  std::optional<FetchedPage> fetched = pages_->PageOf(video, position);
  if (!fetched || control_.IsCancelled()) return false;
  CompleteFromSharePage(video, *fetched, userFolder_, folder_->Rules());
  return true;
}

std::optional<DownloadJob::Flow> DownloadJob::ApplyDateFilter(const VideoRecord& video) {
  if (!Proceed()) return Flow::Cancelled;
  switch (JudgeByDate(window_.Filter().Chosen(), video.publishSeconds)) {
    case DateVerdict::Keep: return std::nullopt;
    case DateVerdict::Older: return EndJob(Texts().finished, JobOutcome::Finished);
    // A publish time that could not be read says nothing about the video's
    // age: the job cannot tell where to stop, and that is no success.
    case DateVerdict::Unknown: return EndJob(Texts().failed, JobOutcome::Failed);
  }
  return std::nullopt;
}

void DownloadJob::DecideStatus(VideoRecord& video) {
  if (video.path.empty()) {  // no name of its own: why is in the record
    video.status = VideoStatus::Failed;
    return;
  }
  auto withId = [this](const VideoRecord& named) { return VideoFilePath(userFolder_, named, true, folder_->Rules()); };
  switch (folder_->Names().Take(video, withId)) {
    case NameClaims::Claim::AlreadySaved: video.status = VideoStatus::AlreadySaved; return;
    case NameClaims::Claim::Taken:
      video.failure = FailureReason::Of(FailureReason::Kind::NameTaken);
      video.status = VideoStatus::Failed;
      return;
    case NameClaims::Claim::Claimed: break;
  }
  // A download of the pool may wait for a free thread: the row says so until its transfer starts.
  video.status = pool_ ? VideoStatus::Waiting : VideoStatus::Downloading;
}

DownloadJob::Flow DownloadJob::CountSaved(bool alreadySaved) {
  // In list order, on the job's own thread, as each video is listed.
  savedInARow_ = alreadySaved ? savedInARow_ + 1 : 0;
  if (settings_.stopAtSaved > 0 && savedInARow_ >= settings_.stopAtSaved) {
    return EndJob(Texts().finished, JobOutcome::Finished);
  }
  return Flow::Continue;
}

DownloadJob::Flow DownloadJob::StartDownload(const VideoRecord& video) {
  if (!pool_) {
    downloads_->Download(video);
    if (control_.IsCancelled()) return Flow::Cancelled;
  } else if (!pool_->Submit([this, video] { downloads_->Download(video); })) {
    return Flow::Cancelled;
  }
  if (SavingFailed()) return EndJob(Texts().failed, JobOutcome::Failed);
  return Flow::Continue;
}

bool DownloadJob::SavingFailed() const { return tally_.DiskFull() || folder_->Archive().Failure(); }

bool DownloadJob::WriteMissingSidecars() {
  return WriteMissingSidecarsOf(userFolder_, folder_->Archive().Videos(), *userId_, NowSeconds(),
                                [this] { return Proceed(); });
}

void DownloadJob::WriteSidecarOf(const ArchivedVideo& video) const {
  // A sidecar that cannot be written leaves its video saved; the next run
  // with the option writes it.
  WriteSidecar(userFolder_, video, *userId_, NowSeconds());
}

void DownloadJob::NoteGone() {
  // A full disk ends the job as failed; the archive may not take the marks.
  if (SavingFailed()) return;
  // The rows come first, then what left the profile.
  if (pool_) pool_->WaitForAll();
  std::optional<std::int32_t> gone = gone_->ProfileListedWhole(NowSeconds(), [this](const ArchivedVideo& video) {
    if (!Proceed()) return false;
    window_.ShowGone(video);
    return true;
  });
  if (gone) tally_.SetGone(*gone);
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
