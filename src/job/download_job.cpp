#include "job/download_job.h"

#include <QLockFile>
#include <QString>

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

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

DownloadJob::DownloadJob(JobWindow& window, const JobSettings& settings)
    : window_(window),
      settings_(settings),
      control_(settings.control ? *settings.control : IdleControl()),
      userId_(CheckedUserId(settings.userId)),
      userFolder_(UserFolder(settings.runDirectory, userId_.value_or(Text()))),
      hostWaits_(window, control_, settings.retryWaits, settings.pageGap) {
  if (settings.rateLimit > 0) rateLimit_.emplace(settings.rateLimit);
}

DownloadJob::~DownloadJob() = default;

bool DownloadJob::Proceed() const { return control_.WaitWhilePaused(); }

DownloadJob::Flow DownloadJob::EndJob(const Text& message, JobOutcome outcome, const FailureReason& reason) {
  // The end comes after the last download has ended; a disk that filled up
  // meanwhile is what ended the job.
  if (pool_) pool_->WaitForAll();
  // When the message shows, everything saved is on the disk for good.
  if (archive_) archive_->Flush();
  Text shown = message;
  if (diskFull_) {
    shown = Texts().diskFull;
    outcome = JobOutcome::Failed;
  }
  if (!Proceed()) return Flow::Cancelled;
  JobSummary summary;
  {
    std::lock_guard lock(summaryMutex_);
    summary = summary_;
  }
  summary.folder = userFolder_;
  summary.endReason = reason;
  // The folder is free before the caption allows the next job, which may
  // start while this one's message is still open.
  lock_.reset();
  window_.SetStartButtonCaption(Texts().startCaption);
  if (!Proceed()) return Flow::Cancelled;
  outcome_ = outcome;
  window_.ShowEnd(Texts().messageTitle, shown, summary, control_);
  return control_.IsCancelled() ? Flow::Cancelled : Flow::Ended;
}

JobOutcome DownloadJob::Run() {
  RunLoop();
  return outcome_;
}

std::optional<DownloadJob::Flow> DownloadJob::OpenUserFolder() {
  // Checked before anything is asked: a job that could save nothing ends at
  // once, saying where and why, instead of failing every video.
  if (std::error_code error = TryWriteIn(userFolder_)) {
    FailureReason reason = FailureReason::Of(FailureReason::Kind::FolderNotWritable);
    reason.systemError = error.value();
    return EndJob(Texts().folderNotWritable + PathText(userFolder_), JobOutcome::Failed, reason);
  }
  lock_ = std::make_unique<QLockFile>(PathToQString(userFolder_ / ".vidlark.lock"));
  // Held for the whole job however long it runs: stale only once its owner has died.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) {
      return EndJob(Texts().folderInUse, JobOutcome::Failed);
    }
    lock_.reset();  // no lock to be had here: nothing of others' is touched
  }
  // Only the lock's holder may sweep or take over what a run left behind.
  if (lock_) leftovers_ = std::make_unique<LeftoverParts>(userFolder_);
  archive_ = std::make_unique<ArchiveWriter>(userFolder_);
  claims_ = std::make_unique<NameClaims>(*archive_);
  nameRules_ = NameRulesFor(userFolder_);
  return std::nullopt;
}

void DownloadJob::RunLoop() {
  RunControl::Scope scope(&control_);
  // The front-ends check the ID before they create its folder; a job handed
  // another touches nothing.
  if (!userId_) {
    if (!Proceed()) return;
    window_.SetStartButtonCaption(Texts().startCaption);
    outcome_ = JobOutcome::Refused;
    window_.ShowEnd(Texts().messageTitle, UserIdRuleText(), std::nullopt, control_);
    return;
  }
  if (OpenUserFolder()) return;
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
  if (diskFull_) return EndJob(Texts().diskFull, JobOutcome::Failed);
  if (ahead_ && !FetchAhead(items, index)) return Flow::Cancelled;
  VideoRecord video = ReadListItem(items, index);
  NoteListed(video.id);
  if (!CompleteFromArchive(video) && !CompleteFromSharePage(video, pageStart_ + index)) return Flow::Cancelled;
  if (std::optional<Flow> ended = ApplyDateFilter(video)) return *ended;
  DecideStatus(video);

  if (!Proceed()) return Flow::Cancelled;
  video.row = window_.AddVideoRow(video);
  if (control_.IsCancelled()) return Flow::Cancelled;
  if (IsFinal(video.status)) Count(video.status);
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
  std::optional<ArchivedVideo> archived = archive_->Find(video.id);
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
    video.path = VideoFilePath(userFolder_, video, false, nameRules_);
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
  auto withId = [this](const VideoRecord& named) { return VideoFilePath(userFolder_, named, true, nameRules_); };
  switch (claims_->Take(video, withId)) {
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
    Download(video);
    if (control_.IsCancelled()) return Flow::Cancelled;
  } else if (!pool_->Submit([this, video] { Download(video); })) {
    return Flow::Cancelled;
  }
  if (diskFull_) return EndJob(Texts().diskFull, JobOutcome::Failed);
  return Flow::Continue;
}

void DownloadJob::Download(VideoRecord video) {
  if (!Proceed()) return;
  if (video.status == VideoStatus::Waiting) {
    video.status = VideoStatus::Downloading;
    window_.SetVideoStatus(video);
  }
  MediaDownloadSettings media = settings_.media;
  if (rateLimit_) {
    media.rateLimit = &*rateLimit_;
    // Under a low cap shared by several downloads each one's share may be
    // below the floor that ends a crawling transfer: the floor follows the cap.
    media.minimumRate =
        std::min<std::uint64_t>(media.minimumRate, rateLimit_->BytesPerSecond() /
                                                       (2 * static_cast<std::uint64_t>(settings_.parallelDownloads)));
  }
  media.progress = [this, row = video.row, outer = settings_.media.progress](const MediaDownloadProgress& progress) {
    if (outer) outer(progress);
    window_.ShowDownloadProgress(row, progress);
  };
  // What an earlier run left of this video's file, whatever its media URL
  // looked like then (signed URLs change): the server's validator decides
  // whether it continues.
  std::optional<LeftoverPart> leftover = leftovers_ ? leftovers_->Take(video.id) : std::nullopt;
  std::optional<PartialFile> partial;
  if (leftover) {
    partial.emplace(*leftover);
  } else {
    partial.emplace(video.path.parent_path(), video.id);
  }
  SaveResult saved;
  bool finished = hostWaits_.Try(video.mediaUrl, video.row, RequestKind::Media, [&] {
    saved = SaveMediaFile(video.mediaUrl, *partial, video.path, media, control_, video.publishSeconds);
    return TryOutcome{saved.worthAnotherTry, saved.retryAfter, saved.madeProgress, saved.status};
  });
  // Kept for a later run when it can be resumed, else removed.
  partial.reset();
  // Only once the file is whole on the disk under its name; the archive makes
  // the name and the line durable in its next batch.
  if (finished && saved.outcome == SaveOutcome::Saved) {
    ArchivedVideo archived = ArchivedVideoOf(video, saved.size);
    if (settings_.writeNfo) WriteSidecarOf(archived);
    archive_->Record(archived);
  }
  claims_->Release(video.path);
  if (saved.diskFull) diskFull_ = true;
  if (!finished || saved.outcome == SaveOutcome::Cancelled || !Proceed()) return;
  video.status = saved.outcome == SaveOutcome::Saved ? VideoStatus::SavedNow : VideoStatus::Failed;
  video.failure = saved.reason;
  Count(video.status);
  window_.SetVideoStatus(video);
}

void DownloadJob::Count(VideoStatus status) {
  std::lock_guard lock(summaryMutex_);
  summary_.Count(status);
}

bool DownloadJob::WriteMissingSidecars() {
  for (const ArchivedVideo& video : archive_->Videos()) {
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
  std::optional<ArchivedVideo> archived = archive_->Find(id);
  if (!archived || !archived->goneSince) return;
  archived->goneSince.reset();
  archive_->Record(*archived);
}

void DownloadJob::NoteGone() {
  // A full disk ends the job as failed; the archive may not take the marks.
  if (!everyItemNamed_ || diskFull_) return;
  // The rows come first, then what left the profile.
  if (pool_) pool_->WaitForAll();
  const std::int64_t now = NowSeconds();
  std::int32_t gone = 0;
  for (ArchivedVideo& video : archive_->Videos()) {
    if (listed_.contains(video.id)) continue;
    ++gone;
    if (video.goneSince) continue;
    video.goneSince = now;
    archive_->Record(video);
    if (!Proceed()) return;
    window_.ShowGone(video);
  }
  std::lock_guard lock(summaryMutex_);
  summary_.gone = gone;
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
