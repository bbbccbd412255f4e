#include "app/job_controller.h"

#include <QTimer>
#include <algorithm>

#include "app/window_bridge.h"
#include "util/file_path.h"
#include "util/qt_text.h"

namespace vidlark::app {

JobController::JobController(QObject* parent) : QObject(parent) {
  // The program may end once the window was closed and the last worker has
  // returned. What it put into the feed is in the list by then, however it ended.
  connect(&jobs_, &JobThreads::finished, this, [this] {
    Drain();
    if (closing_ && jobs_.Count() == 0) emit allReturned();
  });
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, &JobController::CollectProgress);
  progressTimer_->start();
  frameTimer_ = new QTimer(this);
  frameTimer_->setSingleShot(true);
  frameTimer_->setTimerType(Qt::PreciseTimer);
  connect(frameTimer_, &QTimer::timeout, this, &JobController::Drain);
}

JobController::~JobController() = default;

void JobController::SetState(JobState state) {
  if (state == state_) return;
  state_ = state;
  emit stateChanged();
}

void JobController::TogglePause() {
  if (state_ == JobState::Running) {
    SetState(JobState::Paused);
    jobs_.PauseNewest();
  } else if (state_ == JobState::Paused) {
    SetState(JobState::Running);
    jobs_.ResumeNewest();
  }
}

void JobController::Start(JobSettings settings, std::shared_ptr<JobRoute> route, std::function<void(JobOutcome)> ended,
                          JobThreads::Work work) {
  if (closing_) return;
  const std::uint64_t number = ++jobsStarted_;
  routes_[number] = route;
  jobs_.Start(
      std::move(settings),
      [this, number, route](const RunControl&) {
        return std::make_unique<WindowBridge>(*this, route->Filter(), feed_, mailbox_, number);
      },
      [this, number, ended = std::move(ended)](JobOutcome outcome) {
        // All it told the window is applied before its route goes.
        Drain();
        routes_.erase(number);
        if (ended) ended(outcome);
      },
      std::move(work));
  // A pause pressed while the job was prepared (or a check moved on) holds this one too.
  if (state_ == JobState::Paused) jobs_.PauseNewest();
}

void JobController::ClearList() {
  model_.Clear();
  mailbox_->Clear();
}

bool JobController::Close() {
  closing_ = true;
  if (jobs_.Count() == 0) return true;
  // Every worker returns promptly once cancelled.
  jobs_.CancelAll();
  return false;
}

void JobController::FeedArrived() {
  if (frameTimer_->isActive()) return;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(nextFrame_ - std::chrono::steady_clock::now());
  frameTimer_->start(std::max(left, std::chrono::milliseconds(0)));
}

std::size_t JobController::RowsListed() const {
  return static_cast<std::size_t>(model_.rowCount()) + feed_->RowsWaiting();
}

void JobController::Drain() {
  const auto started = std::chrono::steady_clock::now();
  std::vector<ListEvent> events = feed_->TakeAll();
  bool rowsAdded = false;
  std::vector<VideoRecord> rows;
  auto addRows = [&] {
    if (rows.empty()) return;
    model_.AddVideoRows(rows);
    rows.clear();
    rowsAdded = true;
  };
  for (ListEvent& event : events) {
    auto found = routes_.find(event.job);
    JobRoute* route = found != routes_.end() ? found->second.get() : nullptr;
    if (event.kind == ListEvent::Kind::Row) {
      if (route != nullptr) route->Listed(event.video);
      rows.push_back(std::move(event.video));
      continue;
    }
    addRows();
    switch (event.kind) {
      case ListEvent::Kind::Row: break;
      case ListEvent::Kind::Status: {
        const VideoRecord& video = event.video;
        model_.SetStatus(video.row, video.status, video.path, video.failure);
        if (IsFinal(video.status)) mailbox_->Forget(video.row);
        break;
      }
      case ListEvent::Kind::Gone:
        if (route != nullptr) {
          route->Gone(ToQString(event.video.description + "  " + event.video.publishTimeText) + "  " +
                      PathToQString(event.video.path));
        }
        break;
      case ListEvent::Kind::JobEnded:
        // Only the newest job's end frees the button, and only when its kind says so.
        if (event.job == jobsStarted_ && route != nullptr && route->EndFreesWindow()) SetState(JobState::Idle);
        break;
      case ListEvent::Kind::Message:
        // A closing window shows nothing more; its worker is cancelled and does not wait.
        if (closing_ || route == nullptr) break;
        // Every row before it is final on screen when the message comes.
        if (view_.followNewestRow) view_.followNewestRow();
        if (view_.paintNow) view_.paintNow();
        rowsAdded = false;
        route->Message(event);
        break;
    }
  }
  addRows();
  if (events.empty()) return;
  if (rowsAdded && view_.followNewestRow) view_.followNewestRow();
  // Painted now, so that the frame's cost is known: the next one comes at
  // most once a frame (about 60 a second), and never before the window's
  // thread has spent nine times as long on other things, so that a job that
  // lists faster than the list can be painted keeps its pace; but at least
  // four times a second, however slow the machine.
  if (view_.paintNow) view_.paintNow();
  constexpr auto kFrame = std::chrono::milliseconds(16);
  constexpr auto kLongestGap = std::chrono::milliseconds(250);
  const auto ended = std::chrono::steady_clock::now();
  const auto cost = ended - started;
  nextFrame_ = ended + std::clamp<std::chrono::steady_clock::duration>(9 * cost, kFrame - cost, kLongestGap);
}

void JobController::CollectProgress() {
  const std::int32_t shown = model_.rowCount();
  for (const auto& [row, progress] : mailbox_->Take(shown)) model_.SetProgress(row, progress);
  for (const auto& [row, until] : mailbox_->TakeWaits(shown)) model_.SetRetryWait(row, until);
  model_.AdvanceBusyPhase();
}

}  // namespace vidlark::app
