#include "job/download_job.h"

#include <thread>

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
  Text downloading = Local("正在下载");
  Text saved = Local("完成下载");
  Text messageTitle = Local("信息：");
  Text saveFolder = Local("视频保存");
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

}  // namespace

DownloadJob::DownloadJob(JobWindow& window, const JobSettings& settings)
    : window_(window), settings_(settings), control_(settings.control ? *settings.control : IdleControl()) {}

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
  for (size_t attempt = 0;; ++attempt) {
    WebRequestOptions options;
    options.HeaderLines = headerLines;
    ByteBuffer body = WebRequest(url, options);
    bool transient = options.Status == 0 || options.Status >= 500;
    if (!transient || attempt == settings_.retryWaits.size() || control_.IsCancelled()) return body;
    if (!WaitBeforeRetry(settings_.retryWaits[attempt])) return ByteBuffer();
  }
}

bool DownloadJob::WaitBeforeRetry(std::chrono::milliseconds wait) const {
  constexpr std::chrono::milliseconds kStep{20};
  for (std::chrono::milliseconds waited{0}; waited < wait; waited += kStep) {
    if (!control_.WaitWhilePaused()) return false;
    std::this_thread::sleep_for(std::min(kStep, wait - waited));
  }
  return control_.WaitWhilePaused();
}

bool DownloadJob::SetCell(std::int32_t row, ListColumn column, const Text& text) {
  if (!Proceed()) return false;
  window_.SetListCell(row, column, text);
  return true;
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
    if (!Proceed()) return;
    Text userId = window_.UserIdText();
    Text listUrl = settings_.serviceUrl + "/share/load_videos/?offset=" + std::to_string(offset) +
                   "&count=" + std::to_string(ListPageSize) + "&user_id=" + userId + "&max_time=" + maxTime;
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
  Text id = items.GetElementDocument(index).GetText("id");
  Text shareUrl = settings_.serviceUrl + "/share/video/" + id + "/";
  if (!Proceed()) return Flow::Cancelled;
  Text pageText = Utf8ToLocal(Fetch(shareUrl, T().mobileUserAgent));
  if (control_.IsCancelled()) return Flow::Cancelled;

  SharePageFields page = CutSharePage(pageText);
  fields_.description = page.description;
  fields_.publishTime = page.publishTime;
  fields_.videoUrl = TextBefore(items.GetElementDocument(index).GetText("video.url_list[0]"), "&line");

  if (!Proceed()) return Flow::Cancelled;
  if (window_.DateFilterChecked()) {
    DateTime chosen = window_.DateFilterValue();
    CalendarFields day;
    DateTime midnight = DateTimeToCalendar(chosen, day) ? CalendarToDateTime(day.year, day.month, day.day) : chosen;
    // A publish time that could not be read says nothing about the video's
    // age: the job cannot tell where to stop, and that is no success.
    std::optional<std::int64_t> published = PublishSeconds(fields_.publishTime);
    if (!published) return EndJob(T().failed, JobOutcome::Failed);
    // Compared as numbers of seconds: as texts, times of other lengths (before
    // 2001-09-09, or in milliseconds) would sort by their first digits.
    if (*published < DateTimeToUnixSeconds(midnight)) return EndJob(T().finished, JobOutcome::Finished);
  }

  std::optional<std::int32_t> row = AddVideoRow(fields_);
  if (!row) return Flow::Cancelled;
  // Without a publish time every such video would get the same file name:
  // listed, but not saved, so that the next run tries again.
  if (!PublishSeconds(fields_.publishTime)) {
    return SetCell(*row, ListColumn::Status, T().failed) ? Flow::Continue : Flow::Cancelled;
  }
  return SaveVideo(*row);
}

std::optional<std::int32_t> DownloadJob::AddVideoRow(const VideoFields& fields) {
  if (!Proceed()) return std::nullopt;
  std::int32_t row = window_.AddListRow();
  if (!SetCell(row, ListColumn::Number, std::to_string(row + 1)) ||
      !SetCell(row, ListColumn::Description, fields.description) ||
      !SetCell(row, ListColumn::PublishTime, TimestampToText(fields.publishTime)) ||
      !SetCell(row, ListColumn::VideoUrl, fields.videoUrl) || !SetCell(row, ListColumn::Status, T().downloading)) {
    return std::nullopt;
  }
  if (!Proceed()) return std::nullopt;
  window_.RepaintAndScrollListToBottom();
  return row;
}

DownloadJob::Flow DownloadJob::SaveVideo(std::int32_t row) {
  if (!Proceed()) return Flow::Cancelled;
  Text description = window_.ListCell(row, ListColumn::Description);
  Text timePart =
      ReplaceMany(window_.ListCell(row, ListColumn::PublishTime), std::nullopt, std::nullopt, std::nullopt, ":", "-");
  Text userId = window_.UserIdText();
  // A description from the network never names a folder: a separator in it
  // could place the file outside the user's folder.
  if (HoldsPathSeparator(description)) {
    return SetCell(row, ListColumn::Status, T().failed) ? Flow::Continue : Flow::Cancelled;
  }
  Text relative = T().saveFolder + kPathSeparator + userId + kPathSeparator + description + "_" + timePart + ".MP4";
  std::filesystem::path path = PathUnder(settings_.programFolder, relative);
  if (tidiedFolders_.insert(path.parent_path()).second) RemoveLeftoverTemporaryFiles(path.parent_path());
  if (FileExists(path)) return SetCell(row, ListColumn::Status, T().saved) ? Flow::Continue : Flow::Cancelled;

  if (!Proceed()) return Flow::Cancelled;
  Text url = window_.ListCell(row, ListColumn::VideoUrl);
  MediaDownloadSettings media = settings_.media;
  media.progress = [this, row, outer = settings_.media.progress](const MediaDownloadProgress& progress) {
    if (outer) outer(progress);
    window_.ShowDownloadProgress(row, progress);
  };
  SaveOutcome outcome = SaveMediaFile(url, path, media, control_);
  for (std::chrono::milliseconds wait : settings_.retryWaits) {
    if (outcome != SaveOutcome::Transient) break;
    if (!WaitBeforeRetry(wait)) return Flow::Cancelled;
    outcome = SaveMediaFile(url, path, media, control_);
  }
  if (outcome == SaveOutcome::Cancelled) return Flow::Cancelled;
  return SetCell(row, ListColumn::Status, outcome == SaveOutcome::Saved ? T().saved : T().failed) ? Flow::Continue
                                                                                                  : Flow::Cancelled;
}

JobOutcome DownloadWorker(JobWindow& window, const JobSettings& settings) {
  return DownloadJob(window, settings).Run();
}

}  // namespace vidlark
