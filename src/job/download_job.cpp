#include "job/download_job.h"

#include "job/job_texts.h"
#include "job/list_page.h"
#include "job/nfo_sidecar.h"
#include "job/page_fetch.h"
#include "job/save_folders.h"
#include "job/share_page.h"
#include "job/user_id.h"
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

// The share page of a video: its id is network text, and stays one path segment.
Text ShareUrl(const Text& serviceUrl, const Text& id) {
  Text segment = PercentEncoded(id);
  if (segment.find_first_not_of('.') == Text::npos) segment = ReplaceAll(segment, ".", "%2E");
  return serviceUrl + "/share/video/" + segment + "/";
}

FailureReason ArchiveFailure(std::error_code error) {
  FailureReason reason = FailureReason::Of(FailureReason::Kind::ArchiveNotWritten);
  reason.systemError = error.value();
  return reason;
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
        endReason = ArchiveFailure(error);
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

JobOutcome DownloadJob::Run() {
  RunLoop();
  return outcome_;
}

std::optional<DownloadJob::Flow> DownloadJob::TakeFolder() {
  JobFolder::Taken taken = JobFolder::Take(userFolder_);
  switch (taken.refusal) {
    case JobFolder::Refusal::NotWritable: {
      FailureReason reason = FailureReason::Of(FailureReason::Kind::FolderNotWritable);
      reason.systemError = taken.error.value();
      return EndJob(Texts().folderNotWritable + PathText(userFolder_), JobOutcome::Failed, reason);
    }
    case JobFolder::Refusal::InUse: return EndJob(Texts().folderInUse, JobOutcome::Failed);
    case JobFolder::Refusal::None: break;
  }
  folder_ = std::move(taken.folder);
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
    ahead_ = std::make_unique<SharePagesAhead>(threads, control_);
  }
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
  if (ahead_ && !FetchAhead(items, index)) return Flow::Cancelled;
  VideoRecord video = ReadListItem(items, index);
  NoteListed(video.id);
  if (!CompleteFromArchive(video) && !CompleteFromSharePage(video, pageStart_ + index)) return Flow::Cancelled;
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

bool DownloadJob::FetchAhead(JsonDocument& items, std::int32_t index) {
  // Every decision stays on this thread, in list order; only the pages come
  // early. A video the archive completes needs none.
  const std::int64_t end = pageStart_ + std::min<std::int64_t>(index + settings_.parallelDownloads, items.GetCount());
  for (aheadFrom_ = std::max(aheadFrom_, pageStart_ + index); aheadFrom_ < end; ++aheadFrom_) {
    VideoRecord next = ReadListItem(items, static_cast<std::int32_t>(aheadFrom_ - pageStart_));
    if (CompleteFromArchive(next)) continue;
    Text url = ShareUrl(settings_.serviceUrl, next.id);
    if (!ahead_->Start(aheadFrom_, [this, url] { return FetchPage(hostWaits_, url, Texts().mobileUserAgent); })) {
      return false;
    }
  }
  return true;
}

bool DownloadJob::CompleteFromArchive(VideoRecord& video) const {
  std::optional<ArchivedVideo> archived = folder_->Archive().Find(video.id);
  if (!archived) return false;
  std::filesystem::path path = FileInFolder(userFolder_, archived->file);
  // The file on disk is the truth: one that is gone is fetched again.
  if (!FileExists(path)) return false;
  video.description = archived->description;
  video.publishSeconds = archived->publishSeconds;
  video.publishTimeText = archived->publishTimeText;
  video.path = std::move(path);
  return true;
}

bool DownloadJob::CompleteFromSharePage(VideoRecord& video, std::int64_t position) {
  if (!Proceed()) return false;
  FetchedPage fetched;
  if (ahead_ && ahead_->Started(position)) {
    std::optional<FetchedPage> early = ahead_->Take(position);
    if (!early) return false;
    fetched = std::move(*early);
  } else {
    fetched = FetchPage(hostWaits_, ShareUrl(settings_.serviceUrl, video.id), Texts().mobileUserAgent);
  }
  if (control_.IsCancelled()) return false;

  SharePageFields page = CutSharePage(Utf8ToLocal(fetched.body));
  video.description = page.description;
  video.publishSeconds = PublishSeconds(page.publishTime);
  video.publishTimeText = TimestampToText(page.publishTime);
  // Without a publish time every such video would get the same file name:
  // it is listed, but not saved, so that the next run tries again.
  if (video.publishSeconds) {
    video.path = VideoFilePath(userFolder_, video, false, folder_->Rules());
    // Versions before references were decoded named the file after the
    // description as written in the page: a file found under that name is
    // this video's, and keeps its name.
    if (page.undecodedDescription != page.description && !FileExists(video.path)) {
      VideoRecord named = video;
      named.description = page.undecodedDescription;
      if (std::filesystem::path earlier = VideoFilePath(userFolder_, named, false, folder_->Rules());
          FileExists(earlier)) {
        video.path = std::move(earlier);
      }
    }
  } else {
    FailureReason failed = RequestFailure(fetched);
    video.failure = failed ? failed : FailureReason::Of(FailureReason::Kind::NoPublishTime);
  }
  return true;
}

std::optional<DownloadJob::Flow> DownloadJob::ApplyDateFilter(const VideoRecord& video) {
  if (!Proceed()) return Flow::Cancelled;
  std::optional<DateTime> chosen = window_.Filter().Chosen();
  if (!chosen) return std::nullopt;
  CalendarFields day;
  DateTime midnight = DateTimeToCalendar(*chosen, day) ? CalendarToDateTime(day.year, day.month, day.day) : *chosen;
  // A publish time that could not be read says nothing about the video's
  // age: the job cannot tell where to stop, and that is no success.
  if (!video.publishSeconds) return EndJob(Texts().failed, JobOutcome::Failed);
  // Compared as numbers of seconds: as texts, times of other lengths (before
  // 2001-09-09, or in milliseconds) would sort by their first digits.
  if (*video.publishSeconds < DateTimeToUnixSeconds(midnight)) return EndJob(Texts().finished, JobOutcome::Finished);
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
  for (const ArchivedVideo& video : folder_->Archive().Videos()) {
    if (!Proceed()) return false;
    const std::filesystem::path file = FileInFolder(userFolder_, video.file);
    if (FileExists(file) && !FileExists(SidecarPath(file))) WriteSidecarOf(video);
  }
  return true;
}

void DownloadJob::WriteSidecarOf(const ArchivedVideo& video) const {
  // A sidecar that cannot be written leaves its video saved; the next run
  // with the option writes it.
  WriteSidecar(userFolder_, video, *userId_, NowSeconds());
}

void DownloadJob::NoteListed(const Text& id) {
  if (id.empty()) {
    everyItemNamed_ = false;
    return;
  }
  listed_.insert(id);
  std::optional<ArchivedVideo> archived = folder_->Archive().Find(id);
  if (!archived || !archived->goneSince) return;
  archived->goneSince.reset();
  folder_->Archive().Record(*archived);
}

void DownloadJob::NoteGone() {
  // A full disk ends the job as failed; the archive may not take the marks.
  if (!everyItemNamed_ || SavingFailed()) return;
  // The rows come first, then what left the profile.
  if (pool_) pool_->WaitForAll();
  const std::int64_t now = NowSeconds();
  std::int32_t gone = 0;
  for (ArchivedVideo& video : folder_->Archive().Videos()) {
    if (listed_.contains(video.id)) continue;
    ++gone;
    if (video.goneSince) continue;
    video.goneSince = now;
    folder_->Archive().Record(video);
    if (!Proceed()) return;
    window_.ShowGone(video);
  }
  tally_.SetGone(gone);
  // What a later quick check goes by: gone videos are noticed only by a whole pass.
  folder_->Archive().RecordWholePass(now);
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
