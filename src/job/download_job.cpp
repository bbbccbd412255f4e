#include "job/download_job.h"

#include <QLockFile>
#include <QString>

#include "job/save_folders.h"
#include "job/share_page.h"
#include "job/user_id.h"
#include "job/video_file.h"
#include "net/retry_after.h"
#include "net/web_request.h"
#include "util/code_page.h"
#include "util/file_path.h"
#include "util/qt_text.h"
#include "util/timestamp.h"

namespace vidlark {
namespace {

struct Texts {
  Text startCaption = Local("开始下载");
  Text finished = Local("下载完成");
  Text failed = Local("下载失败");
  Text messageTitle = Local("信息：");
  Text folderInUse = Local("另一个下载任务正在使用这个文件夹");
  Text diskFull = Local("磁盘已满，下载已停止。请腾出空间后再试");
  Text folderNotWritable = Local("无法写入文件夹：");
  Text mobileUserAgent =
      "User-Agent:Mozilla/5.0 (Linux; Android 6.0; Nexus 5 Build/MRA58N) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/60.0.3112.113 Mobile Safari/537.36";
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

const RunControl& IdleControl() {
  static const RunControl idle;
  return idle;
}

// A member read as its JSON text: carried into a document of its own first, so
// that the strings "0" and "false" read like the number and the boolean.
Text MemberJson(JsonDocument document, const Text& name) { return document.GetDocument(name).ToJson(); }

// An id as it may stand in a file name: letters and digits only, and not many.
Text IdForFileName(const Text& id) {
  Text safe;
  for (char c : id) {
    if (std::isalnum(static_cast<unsigned char>(c)) && safe.size() < 32) safe.push_back(c);
  }
  return safe.empty() ? Text("video") : safe;
}

// The item's two members, read at once: the item document is taken only once.
VideoRecord ReadListItem(JsonDocument& items, std::int32_t index) {
  JsonDocument item = items.GetElementDocument(index);
  VideoRecord video;
  video.id = item.GetText("id");
  video.mediaUrl = TextBefore(item.GetText("video.url_list[0]"), "&line");
  return video;
}

// The share page of a video: its id is network text, and stays one path segment.
Text ShareUrl(const Text& serviceUrl, const Text& id) {
  Text segment = PercentEncoded(id);
  if (segment.find_first_not_of('.') == Text::npos) segment = ReplaceAll(segment, ".", "%2E");
  return serviceUrl + "/share/video/" + segment + "/";
}

// The content type a server named, as it may stand in a message: printable
// ASCII, and not much of it.
std::string ContentTypeOf(const Text& headers) {
  std::string type;
  for (char c : FindHeaderValue(headers, "Content-Type")) {
    if (c == ';' || type.size() == 60) break;
    if (c >= 0x20 && c < 0x7F) type.push_back(c);
  }
  return std::string(TrimSpaces(type));
}

// Why a request brought nothing to use: no answer, or an error status. No
// reason when it was answered with success.
FailureReason RequestFailure(const DownloadJob::Fetched& fetched) {
  FailureReason reason;
  if (fetched.failure) {
    reason = FailureReason::Of(FailureReason::Kind::NoAnswer);
    reason.noAnswer = fetched.failure;
  } else if (fetched.status < 200 || fetched.status > 299) {
    reason = FailureReason::Of(FailureReason::Kind::HttpStatus);
    reason.status = fetched.status;
  }
  return reason;
}

// Why a list page that is not the service's list ended the job.
FailureReason ListPageFailure(const DownloadJob::Fetched& page) {
  if (page.body.empty()) {
    FailureReason failed = RequestFailure(page);
    return failed ? failed : FailureReason::Of(FailureReason::Kind::EmptyList);
  }
  FailureReason reason = FailureReason::Of(FailureReason::Kind::NotAList);
  reason.status = page.status;
  reason.contentType = page.contentType;
  return reason;
}

// Host and port of a URL, without its scheme: what a "Retry-After" holds back.
std::string HostOf(const Text& url) {
  size_t start = url.find("://");
  start = start == Text::npos ? 0 : start + 3;
  size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == Text::npos ? Text::npos : end - start);
}

}  // namespace

DownloadJob::DownloadJob(JobWindow& window, const JobSettings& settings)
    : window_(window),
      settings_(settings),
      control_(settings.control ? *settings.control : IdleControl()),
      userId_(CheckedUserId(settings.userId)),
      userFolder_(UserFolder(settings.programFolder, userId_.value_or(Text()))) {}

DownloadJob::~DownloadJob() = default;

bool DownloadJob::Proceed() const { return control_.WaitWhilePaused(); }

DownloadJob::Flow DownloadJob::EndJob(const Text& message, JobOutcome outcome, const FailureReason& reason) {
  // The end comes after the last download has ended; a disk that filled up
  // meanwhile is what ended the job.
  if (pool_) pool_->WaitForAll();
  // When the message shows, everything saved is on the disk for good.
  if (archive_) archive_->Flush();
  Text shown = message;
  if (DiskFull()) {
    shown = T().diskFull;
    outcome = JobOutcome::Failed;
  }
  if (!Proceed()) return Flow::Cancelled;
  JobSummary summary;
  {
    std::lock_guard lock(shared_);
    summary = summary_;
  }
  summary.folder = userFolder_;
  summary.endReason = reason;
  window_.ShowJobSummary(summary);
  // The folder is free before the caption allows the next job, which may
  // start while this one's message is still open.
  lock_.reset();
  window_.SetStartButtonCaption(T().startCaption);
  if (!Proceed()) return Flow::Cancelled;
  outcome_ = outcome;
  window_.ShowMessage(T().messageTitle, shown, control_);
  return control_.IsCancelled() ? Flow::Cancelled : Flow::Ended;
}

DownloadJob::Fetched DownloadJob::Fetch(const Text& url, const Text& headerLines) {
  Fetched fetched;
  bool finished = TryWithRetries(settings_.retryWaits, control_, [&] {
    if (!WaitForHost(url, -1)) return false;
    WebRequestOptions options;
    options.HeaderLines = headerLines;
    fetched.body = WebRequest(url, options);
    fetched.status = options.Status;
    fetched.failure = options.Failure;
    fetched.contentType = ContentTypeOf(options.ResponseHeaders);
    AttemptResult attempt{options.Status, true, std::nullopt};
    if (options.Status == 429 || options.Status == 503) {
      attempt.retryAfter = RetryAfterInHeaders(options.ResponseHeaders, std::chrono::system_clock::now());
    }
    NoteRetryAfter(url, attempt.retryAfter);
    return WorthAnotherTry(attempt);
  });
  if (!finished) fetched.body.clear();
  return fetched;
}

void DownloadJob::NoteRetryAfter(const Text& url, std::optional<std::chrono::seconds> wait) {
  if (!wait || *wait <= std::chrono::seconds(0) || *wait > kLongestRetryAfter) return;
  auto freeAt = std::chrono::steady_clock::now() + *wait;
  std::lock_guard lock(shared_);
  auto& held = hostFreeAt_[HostOf(url)];
  held = std::max(held, freeAt);
}

bool DownloadJob::WaitForHost(const Text& url, std::int32_t row) {
  std::chrono::steady_clock::time_point freeAt;
  {
    std::lock_guard lock(shared_);
    auto found = hostFreeAt_.find(HostOf(url));
    if (found == hostFreeAt_.end()) return !control_.IsCancelled();
    freeAt = found->second;
  }
  auto left = freeAt - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return !control_.IsCancelled();
  // The server asked for it: every request to that host waits, held by a pause, ended by a cancel.
  window_.ShowRetryWait(row, std::chrono::ceil<std::chrono::seconds>(left));
  bool waited = control_.WaitFor(left);
  window_.ShowRetryWait(row, std::chrono::seconds(0));
  return waited;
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
    return EndJob(T().folderNotWritable + PathText(userFolder_), JobOutcome::Failed, reason);
  }
  lock_ = std::make_unique<QLockFile>(PathToQString(userFolder_ / ".vidlark.lock"));
  // Held for the whole job however long it runs: stale only once its owner has died.
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (lock_->error() == QLockFile::LockFailedError) {
      return EndJob(T().folderInUse, JobOutcome::Failed);
    }
    lock_.reset();  // no lock to be had here (a read-only folder): nothing of others' is touched
  }
  if (lock_) RemoveLeftoverTemporaryFiles(userFolder_);
  archive_ = std::make_unique<ArchiveWriter>(userFolder_);
  nameRules_ = NameRulesFor(userFolder_);
  return std::nullopt;
}

void DownloadJob::RunLoop() {
  RunControl::Scope scope(&control_);
  // The front-ends check the ID before they create its folder; a job handed
  // another touches nothing.
  if (!userId_) {
    if (!Proceed()) return;
    window_.SetStartButtonCaption(T().startCaption);
    outcome_ = JobOutcome::Refused;
    window_.ShowMessage(T().messageTitle, UserIdRuleText(), control_);
    return;
  }
  if (OpenUserFolder()) return;
  if (settings_.parallelDownloads > 1) {
    pool_ = std::make_unique<DownloadPool>(static_cast<std::size_t>(settings_.parallelDownloads), control_);
  }
  JsonDocument page;
  JsonDocument items;
  std::int32_t offset = -ListPageSize;
  Text maxTime = "0";

  for (std::int32_t pages = 0;; ++pages) {
    if (pages == settings_.maxListPages) {
      EndJob(T().failed, JobOutcome::Failed, FailureReason::Of(FailureReason::Kind::TooManyPages));
      return;
    }
    offset += ListPageSize;
    // Every value is encoded: max_time comes from the network, and no text may add a parameter.
    Text listUrl = settings_.serviceUrl + "/share/load_videos/?offset=" + std::to_string(offset) +
                   "&count=" + std::to_string(ListPageSize) + "&user_id=" + PercentEncoded(*userId_) +
                   "&max_time=" + PercentEncoded(maxTime);
    if (!Proceed()) return;
    Fetched fetched = Fetch(listUrl);
    if (control_.IsCancelled()) return;
    // The service writes UTF-8; its prompts are shown as it wrote them.
    Text bodyText = Utf8ToLocal(fetched.body);
    page.Parse(bodyText);

    Text hasMore = MemberJson(page.GetDocument("extra"), "has_more");
    Text statusCode = MemberJson(page, "status_code");
    maxTime = page.GetText("extra.max_time");
    items = page.GetDocument("data").GetDocument("items");

    std::int32_t count = items.GetCount();
    for (std::int32_t k = 1; k <= count; ++k) {
      Flow flow = ProcessVideo(items, k - 1);
      if (flow != Flow::Continue) return;
    }

    if (hasMore == "false") {
      EndJob(T().finished, JobOutcome::Finished);
      return;
    }
    if (bodyText.empty()) {
      EndJob(T().failed, JobOutcome::Failed, ListPageFailure(fetched));
      return;
    }
    if (statusCode.empty()) {
      // No status at all: whatever answered, it was not the service's list.
      EndJob(page.GetText("data.prompts"), JobOutcome::Failed, ListPageFailure(fetched));
      return;
    }
    if (statusCode != "0") {
      EndJob(page.GetText("data.prompts"), JobOutcome::Refused);
      return;
    }
  }
}

DownloadJob::Flow DownloadJob::ProcessVideo(JsonDocument& items, std::int32_t index) {
  if (DiskFull()) return EndJob(T().diskFull, JobOutcome::Failed);
  VideoRecord video = ReadListItem(items, index);
  if (!CompleteFromArchive(video)) {
    std::optional<VideoRecord> completed = CompleteFromSharePage(std::move(video));
    if (!completed) return Flow::Cancelled;
    video = std::move(*completed);
  }
  if (std::optional<Flow> ended = ApplyDateFilter(video)) return *ended;

  if (!Proceed()) return Flow::Cancelled;
  // A download of the pool may have to wait for a free thread: the row says so until its transfer starts.
  if (video.status == VideoStatus::Downloading && pool_) video.status = VideoStatus::Waiting;
  video.row = window_.AddVideoRow(video);
  if (control_.IsCancelled()) return Flow::Cancelled;
  if (video.status == VideoStatus::AlreadySaved)
    return Settle(video, video.status) ? CountSaved(true) : Flow::Cancelled;
  return SaveVideo(video);
}

bool DownloadJob::CompleteFromArchive(VideoRecord& video) {
  std::optional<ArchivedVideo> archived = archive_->Find(video.id);
  if (!archived) return false;
  std::filesystem::path path =
      userFolder_ / std::filesystem::path(std::u8string(archived->file.begin(), archived->file.end()));
  // The file on disk is the truth: one that is gone is fetched again.
  if (!FileExists(path)) return false;
  video.description = archived->description;
  video.publishSeconds = archived->publishSeconds;
  video.publishTimeText = archived->publishTimeText;
  video.path = std::move(path);
  video.status = VideoStatus::AlreadySaved;
  return true;
}

std::filesystem::path DownloadJob::FilePath(const VideoRecord& video, const Text& idPart) const {
  Text tail = "_" + ReplaceAll(video.publishTimeText, ":", "-") + (idPart.empty() ? "" : "_" + idPart) + ".MP4";
  return userFolder_ / PathFromUtf16(FitFileName(video.description, tail, nameRules_));
}

std::optional<VideoRecord> DownloadJob::CompleteFromSharePage(VideoRecord video) {
  Text shareUrl = ShareUrl(settings_.serviceUrl, video.id);
  if (!Proceed()) return std::nullopt;
  Fetched fetched = Fetch(shareUrl, T().mobileUserAgent);
  if (control_.IsCancelled()) return std::nullopt;
  Text pageText = Utf8ToLocal(fetched.body);

  SharePageFields page = CutSharePage(pageText);
  video.description = page.description;
  video.publishSeconds = PublishSeconds(page.publishTime);
  video.publishTimeText = TimestampToText(page.publishTime);
  // Without a publish time every such video would get the same file name:
  // it is listed, but not saved, so that the next run tries again.
  if (video.publishSeconds) {
    video.path = FilePath(video, Text());
  } else {
    FailureReason failed = RequestFailure(fetched);
    video.failure = failed ? failed : FailureReason::Of(FailureReason::Kind::NoPublishTime);
  }
  return video;
}

std::optional<DownloadJob::Flow> DownloadJob::ApplyDateFilter(const VideoRecord& video) {
  if (!Proceed()) return Flow::Cancelled;
  if (!window_.DateFilterChecked()) return std::nullopt;
  DateTime chosen = window_.DateFilterValue();
  CalendarFields day;
  DateTime midnight = DateTimeToCalendar(chosen, day) ? CalendarToDateTime(day.year, day.month, day.day) : chosen;
  // A publish time that could not be read says nothing about the video's
  // age: the job cannot tell where to stop, and that is no success.
  if (!video.publishSeconds) return EndJob(T().failed, JobOutcome::Failed);
  // Compared as numbers of seconds: as texts, times of other lengths (before
  // 2001-09-09, or in milliseconds) would sort by their first digits.
  if (*video.publishSeconds < DateTimeToUnixSeconds(midnight)) return EndJob(T().finished, JobOutcome::Finished);
  return std::nullopt;
}

bool DownloadJob::Settle(VideoRecord& video, VideoStatus status) {
  if (!Proceed()) return false;
  {
    std::lock_guard lock(shared_);
    summary_.Count(status);
  }
  if (video.status == status) return true;  // listed so already
  video.status = status;
  window_.SetVideoStatus(video);
  return true;
}

DownloadJob::Flow DownloadJob::CountSaved(bool alreadySaved) {
  // In list order, on the job's own thread, whenever downloads end.
  savedInARow_ = alreadySaved ? savedInARow_ + 1 : 0;
  if (settings_.stopAtSaved > 0 && savedInARow_ >= settings_.stopAtSaved) {
    return EndJob(T().finished, JobOutcome::Finished);
  }
  return Flow::Continue;
}

void DownloadJob::Remember(const VideoRecord& video, std::uint64_t size) {
  ArchivedVideo archived;
  archived.id = video.id;
  archived.file = FileNameUtf8(video.path);
  archived.size = size;
  archived.publishSeconds = video.publishSeconds.value_or(0);
  archived.description = video.description;
  archived.publishTimeText = video.publishTimeText;
  archive_->Record(archived);
}

bool DownloadJob::DiskFull() {
  std::lock_guard lock(shared_);
  return diskFull_;
}

DownloadJob::NameClaim DownloadJob::ClaimName(VideoRecord& video) {
  std::lock_guard lock(shared_);
  // A file under the name (or a download on its way to it) is this video's,
  // unless the archive or this job gave that name to another video: then this
  // one gets a name of its own.
  for (bool distinct : {false, true}) {
    auto claimed = claimed_.find(video.path);
    if (claimed == claimed_.end() && !FileExists(video.path)) break;
    std::optional<Text> owner =
        claimed != claimed_.end() ? std::optional(claimed->second) : archive_->OwnerOf(FileNameUtf8(video.path));
    if (!owner || *owner == video.id) {
      std::error_code ignored;
      if (!owner) Remember(video, std::filesystem::file_size(video.path, ignored));
      return NameClaim::AlreadySaved;
    }
    if (distinct) return NameClaim::Taken;
    video.path = FilePath(video, IdForFileName(video.id));
  }
  claimed_[video.path] = video.id;
  return NameClaim::Claimed;
}

DownloadJob::Flow DownloadJob::SaveVideo(VideoRecord& video) {
  if (video.path.empty()) return Settle(video, VideoStatus::Failed) ? CountSaved(false) : Flow::Cancelled;
  if (!Proceed()) return Flow::Cancelled;
  switch (ClaimName(video)) {
    case NameClaim::AlreadySaved: return Settle(video, VideoStatus::AlreadySaved) ? CountSaved(true) : Flow::Cancelled;
    case NameClaim::Taken:
      video.failure = FailureReason::Of(FailureReason::Kind::NameTaken);
      return Settle(video, VideoStatus::Failed) ? CountSaved(false) : Flow::Cancelled;
    case NameClaim::Claimed: break;
  }
  savedInARow_ = 0;
  if (!pool_) {
    Download(video);
    if (control_.IsCancelled()) return Flow::Cancelled;
  } else if (!pool_->Submit([this, video] { Download(video); })) {
    return Flow::Cancelled;
  }
  // No later file would fare better on a full disk: the job ends, saying why.
  if (DiskFull()) return EndJob(T().diskFull, JobOutcome::Failed);
  return Flow::Continue;
}

void DownloadJob::Download(VideoRecord video) {
  if (!Proceed()) return;
  if (video.status == VideoStatus::Waiting) {
    video.status = VideoStatus::Downloading;
    window_.SetVideoStatus(video);
  }
  MediaDownloadSettings media = settings_.media;
  media.progress = [this, row = video.row, outer = settings_.media.progress](const MediaDownloadProgress& progress) {
    if (outer) outer(progress);
    window_.ShowDownloadProgress(row, progress);
  };
  SaveResult saved;
  bool finished = TryWithRetries(settings_.retryWaits, control_, [&] {
    if (!WaitForHost(video.mediaUrl, video.row)) return false;
    saved = SaveMediaFile(video.mediaUrl, video.path, media, control_, video.publishSeconds);
    NoteRetryAfter(video.mediaUrl, saved.retryAfter);
    return saved.worthAnotherTry;
  });
  {
    std::lock_guard lock(shared_);
    // Only once the file is whole on the disk under its name.
    claimed_.erase(video.path);
    if (saved.diskFull) diskFull_ = true;
  }
  // Only once the file is whole on the disk under its name; the archive makes
  // the name and the line durable in its next batch.
  if (finished && saved.outcome == SaveOutcome::Saved) Remember(video, saved.size);
  if (!finished || saved.outcome == SaveOutcome::Cancelled) return;
  video.failure = saved.reason;
  Settle(video, saved.outcome == SaveOutcome::Saved ? VideoStatus::SavedNow : VideoStatus::Failed);
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
