#include "job/download_job.h"

#include "job/save_folders.h"
#include "job/share_page.h"
#include "job/video_file.h"
#include "net/web_request.h"
#include "util/code_page.h"
#include "util/file_path.h"

namespace vidlark {
namespace {

struct Texts {
  Text startCaption = Local("开始下载");
  Text finished = Local("下载完成");
  Text failed = Local("下载失败");
  Text messageTitle = Local("信息：");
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

// Looked for in the converted text: a lone 0x80 (the euro sign) would
// otherwise hide the byte after it as the second half of a character.
bool HoldsPathSeparator(const Text& text) { return GbkToUtf8(text).find_first_of("/\\") != std::string::npos; }

// The item's two members, read at once: the item document is taken only once.
VideoRecord ReadListItem(JsonDocument& items, std::int32_t index) {
  JsonDocument item = items.GetElementDocument(index);
  VideoRecord video;
  video.id = item.GetText("id");
  video.mediaUrl = TextBefore(item.GetText("video.url_list[0]"), "&line");
  return video;
}

}  // namespace

DownloadJob::DownloadJob(JobWindow& window, const JobSettings& settings)
    : window_(window),
      settings_(settings),
      control_(settings.control ? *settings.control : IdleControl()),
      userFolder_(UserFolder(settings.programFolder, settings.userId)) {}

bool DownloadJob::Proceed() const { return control_.WaitWhilePaused(); }

DownloadJob::Flow DownloadJob::EndJob(const Text& message, JobOutcome outcome) {
  if (!Proceed()) return Flow::Cancelled;
  window_.SetStartButtonCaption(T().startCaption);
  if (!Proceed()) return Flow::Cancelled;
  outcome_ = outcome;
  window_.ShowMessage(T().messageTitle, message, control_);
  return control_.IsCancelled() ? Flow::Cancelled : Flow::Ended;
}

ByteBuffer DownloadJob::Fetch(const Text& url, const Text& headerLines) {
  ByteBuffer body;
  bool finished = TryWithRetries(settings_.retryWaits, control_, [&] {
    WebRequestOptions options;
    options.HeaderLines = headerLines;
    body = WebRequest(url, options);
    return WorthAnotherTry({options.Status, true});
  });
  return finished ? body : ByteBuffer();
}

JobOutcome DownloadJob::Run() {
  RunLoop();
  return outcome_;
}

void DownloadJob::RunLoop() {
  RunControl::Scope scope(&control_);
  JsonDocument page;
  JsonDocument items;
  std::int32_t offset = -ListPageSize;
  Text maxTime = "0";

  for (std::int32_t pages = 0;; ++pages) {
    if (pages == settings_.maxListPages) {
      EndJob(T().failed, JobOutcome::Failed);
      return;
    }
    offset += ListPageSize;
    Text listUrl = settings_.serviceUrl + "/share/load_videos/?offset=" + std::to_string(offset) +
                   "&count=" + std::to_string(ListPageSize) + "&user_id=" + settings_.userId + "&max_time=" + maxTime;
    if (!Proceed()) return;
    ByteBuffer body = Fetch(listUrl);
    if (control_.IsCancelled()) return;
    // The service writes UTF-8; its prompts are shown as it wrote them.
    Text bodyText = Utf8ToLocal(body);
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
      EndJob(T().failed, JobOutcome::Failed);
      return;
    }
    if (statusCode != "0") {
      EndJob(page.GetText("data.prompts"), JobOutcome::Refused);
      return;
    }
  }
}

DownloadJob::Flow DownloadJob::ProcessVideo(JsonDocument& items, std::int32_t index) {
  std::optional<VideoRecord> video = CompleteFromSharePage(ReadListItem(items, index));
  if (!video) return Flow::Cancelled;
  if (std::optional<Flow> ended = ApplyDateFilter(*video)) return *ended;

  if (!Proceed()) return Flow::Cancelled;
  video->row = window_.AddVideoRow(*video);
  if (control_.IsCancelled()) return Flow::Cancelled;
  return SaveVideo(*video);
}

std::optional<VideoRecord> DownloadJob::CompleteFromSharePage(VideoRecord video) {
  Text shareUrl = settings_.serviceUrl + "/share/video/" + video.id + "/";
  if (!Proceed()) return std::nullopt;
  Text pageText = Utf8ToLocal(Fetch(shareUrl, T().mobileUserAgent));
  if (control_.IsCancelled()) return std::nullopt;

  SharePageFields page = CutSharePage(pageText);
  video.description = page.description;
  video.publishTime = page.publishTime;
  video.publishSeconds = PublishSeconds(page.publishTime);
  video.publishTimeText = TimestampToText(page.publishTime);
  // Without a publish time every such video would get the same file name, and
  // a description from the network never names a folder: such a video is
  // listed, but not saved, so that the next run tries again.
  if (video.publishSeconds && !HoldsPathSeparator(video.description)) {
    video.fileName = video.description + "_" + ReplaceAll(video.publishTimeText, ":", "-") + ".MP4";
    video.path = PathUnder(userFolder_, video.fileName);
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

DownloadJob::Flow DownloadJob::SetStatus(VideoRecord& video, VideoStatus status) {
  if (!Proceed()) return Flow::Cancelled;
  video.status = status;
  window_.SetVideoStatus(video.row, status);
  return Flow::Continue;
}

DownloadJob::Flow DownloadJob::SaveVideo(VideoRecord& video) {
  if (video.path.empty()) return SetStatus(video, VideoStatus::Failed);
  if (!Proceed()) return Flow::Cancelled;
  if (!userFolderTidied_) {
    RemoveLeftoverTemporaryFiles(userFolder_);
    userFolderTidied_ = true;
  }
  if (FileExists(video.path)) return SetStatus(video, VideoStatus::AlreadySaved);

  if (!Proceed()) return Flow::Cancelled;
  MediaDownloadSettings media = settings_.media;
  media.progress = [this, row = video.row, outer = settings_.media.progress](const MediaDownloadProgress& progress) {
    if (outer) outer(progress);
    window_.ShowDownloadProgress(row, progress);
  };
  SaveResult saved;
  bool finished = TryWithRetries(settings_.retryWaits, control_, [&] {
    saved = SaveMediaFile(video.mediaUrl, video.path, media, control_);
    return saved.worthAnotherTry;
  });
  if (!finished || saved.outcome == SaveOutcome::Cancelled) return Flow::Cancelled;
  return SetStatus(video, saved.outcome == SaveOutcome::Saved ? VideoStatus::SavedNow : VideoStatus::Failed);
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
