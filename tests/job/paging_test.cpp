/*
 * Runs whole jobs against the fake service to check how the video list is asked for, page by page,
 * and how each way a job can end shows in the window. Each ending case here writes an "ended" call
 * and then exactly one message, and a failure also leaves its reason in the window's summary. Page
 * requests carry offset, count, user id and the max_time the previous answer gave. Text from the
 * network is percent-encoded, so it cannot add a parameter or a path segment. The user id is
 * checked before any request or folder, and a page cap ends a list that never says it is done.
 */
#include "job/user_id.h"
#include "job_fixture.h"
#include "json/script_engine.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::string>;

TEST_F(JobTest, EachEndWritesTheCaptionBeforeTheMessage) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(int)> list;
    bool filter;
    Calls ending;
    JobOutcome outcome;
    std::string reason;  // why the list ended the job, when it is to blame
  };
  // A null list override leaves the fake service answering from its own videos; the reason stays
  // empty unless the list itself ended the job.
  const Case cases[] = {
      {"last page", nullptr, false, {"ended", "message 信息：|下载完成"}, JobOutcome::Finished, ""},
      {"no answer",
       nullptr,
       false,
       {"ended", "message 信息：|下载失败"},
       JobOutcome::Failed,
       "连接被拒绝 (127.0.0.1:1)"},
      {"empty body",
       [](int) { return std::string(); },
       false,
       {"ended", "message 信息：|下载失败"},
       JobOutcome::Failed,
       "服务器返回了空的回答"},
      {"service refuses",
       [](int) { return std::string(R"({"status_code":8,"data":{"prompts":"用户不存在"}})"); },
       false,
       {"ended", "message 信息：|用户不存在"},
       JobOutcome::Refused,
       ""},
      // Not the service refusing: something else answered, and the job failed.
      {"not json",
       [](int) { return std::string("<html>error</html>"); },
       false,
       {"ended", "message 信息：|"},
       JobOutcome::Failed,
       "服务器返回的不是视频列表 (text/html)"},
      {"older video", nullptr, true, {"ended", "message 信息：|下载完成"}, JobOutcome::Finished, ""},
  };
  for (const Case& c : cases) {
    // A fresh window per case keeps one case's calls, messages and summary out of the next case's
    // checks.
    RecordingWindow fresh;
    // A filter day in 2030 puts the only video before it, so the "older video" case stops listing
    // at once and still ends as finished; every other case passes false.
    fresh.SetDateFilter(c.filter, CalendarToDateTime(2030, 1, 1));
    service.SetVideos({Video(1)});
    service.SetListOverride(c.list);
    // Nothing listens on port 1 of the loopback address, so the list request fails at connect time
    // and the expected reason names that address.
    settings.serviceUrl = std::string(c.name) == "no answer" ? "http://127.0.0.1:1" : service.base();
    // The folder is made again for each case, as the front-ends do before every start.
    UserFolder();
    EXPECT_EQ(DownloadWorker(fresh, settings), c.outcome) << c.name;
    auto calls = fresh.calls();
    ASSERT_GE(calls.size(), 2u) << c.name;
    EXPECT_EQ((Calls{calls[calls.size() - 2], calls.back()}), c.ending) << c.name;
    EXPECT_EQ(fresh.messages().size(), 1u) << c.name;
    // The reason text goes through GbkToUtf8 before it is compared with the UTF-8 literals above.
    EXPECT_EQ(GbkToUtf8(ReasonText(fresh.summary().endReason)), c.reason) << c.name;
  }
}

// With 25 videos and pages of 21, the first page holds 21 and the second holds 4, so exactly two
// list requests are made.
TEST_F(JobTest, RequestsPagesWithOffsetCountUserAndMaxTime) {
  std::vector<FakeVideo> videos;
  for (int i = 1; i <= 25; ++i) videos.push_back(Video(i));
  service.SetVideos(videos);
  UserFolder();
  RunJob();
  auto lists = service.targets("/share/load_videos/");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], "/share/load_videos/?offset=0&count=21&user_id=123&max_time=0");
  // The second request's offset is 21, the count of the first page, and its max_time echoes what
  // the first answer gave.
  EXPECT_EQ(lists[1], "/share/load_videos/?offset=21&count=21&user_id=123&max_time=1600000000000");
  // Rows are numbered across pages, and the last page's videos are all saved before the end.
  ASSERT_EQ(window.rowCount(), 25);
  // Row numbers run from 1 to 25 across both pages rather than starting again on the second page.
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(window.cell(row, ListColumn::Number), std::to_string(row + 1));
    EXPECT_EQ(window.cell(row, ListColumn::Status), "完成下载");
  }
  EXPECT_EQ(FileNames(UserFolder()).size(), 25u);
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载完成"}));
}

// An id is taken only when it is 1 to 20 ASCII digits once surrounding blanks, including U+3000,
// are trimmed; full-width digits and anything inside the digits refuse it.
TEST_F(JobTest, TakesOnlyAUserIdOfDigitsBeforeAnythingElse) {
  struct Case {
    std::string typed;
    const char* sent;  // nullptr: refused
  };
  const Case cases[] = {
      {"123", "123"},
      {" \t4567 \r\n", "4567"},  // blanks a paste brings along
      {"\u3000"
       "89\u3000",
       "89"},  // the full-width space too
      {"12345678901234567890", "12345678901234567890"},
      {"123456789012345678901", nullptr},  // 21 digits
      {std::string(300, '9'), nullptr},
      {"", nullptr},
      {"   ", nullptr},
      {"../../etc", nullptr},
      {"5&user_id=0", nullptr},
      {"abc", nullptr},
      {"12/34", nullptr},
      {"12 34", nullptr},
      {"\uff11\uff12\uff13", nullptr},  // full-width digits
  };
  // Every accepted id gets an empty last page at once, so each accepted case finishes after a
  // single list request.
  service.SetListOverride([](int) { return std::string(R"({"status_code":0,"extra":{"has_more":false}})"); });
  for (const Case& c : cases) {
    RecordingWindow fresh;
    settings.userId = Local(c.typed);
    EXPECT_EQ(CheckedUserId(settings.userId).has_value(), c.sent != nullptr) << c.typed;
    // Only accepted ids get a folder, as the front-ends would make it; a refused id must leave the
    // save folder untouched.
    if (c.sent != nullptr) UserFolder(c.sent);
    std::vector<std::string> before = FileNames(program.path() / fs::path(u8"视频保存"));
    // The request count is read before the run, so a refused id can be shown to have sent nothing
    // at all.
    size_t requests = service.requests().size();
    JobOutcome outcome = DownloadWorker(fresh, settings);
    if (c.sent == nullptr) {
      EXPECT_EQ(outcome, JobOutcome::Refused) << c.typed;
      EXPECT_EQ(fresh.messages(), std::vector<std::string>{"用户ID应为1到20位数字"}) << c.typed;
      EXPECT_EQ(service.requests().size(), requests) << c.typed << ": nothing is asked";
      EXPECT_EQ(FileNames(program.path() / fs::path(u8"视频保存")), before) << c.typed << ": nothing is made";
    } else {
      EXPECT_EQ(outcome, JobOutcome::Finished) << c.typed;
      EXPECT_EQ(service.targets("/share/load_videos/").back(),
                std::string("/share/load_videos/?offset=0&count=21&user_id=") + c.sent + "&max_time=0");
    }
  }
}

// The first page puts '&', '=', '#', a space, slashes and ".." into max_time and into the video
// ids, and the second request and the video paths must carry them only as encoded text.
TEST_F(JobTest, NetworkTextNeverAddsAParameterOrASegment) {
  service.SetListOverride([](int n) -> std::optional<std::string> {
    if (n == 0) {
      return std::string(R"({"status_code":0,"extra":{"has_more":true,"max_time":"1&user_id=0 #x"},)"
                         R"("data":{"items":[{"id":"../../load_videos/?user_id=0"},{"id":".."}]}})");
    }
    return std::string(R"({"status_code":0,"extra":{"has_more":false}})");
  });
  RunJob();
  auto lists = service.targets("/share/load_videos/");
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1], "/share/load_videos/?offset=21&count=21&user_id=123&max_time=1%26user_id%3D0%20%23x");
  EXPECT_EQ(service.targets("/share/video/"),
            (std::vector<std::string>{"/share/video/..%2F..%2Fload_videos%2F%3Fuser_id%3D0/", "/share/video/%2E%2E/"}));
}

// When a page gives no max_time, the next request sends an empty max_time= rather than dropping
// the parameter.
TEST_F(JobTest, EchoesMaxTimeEvenWhenMissing) {
  service.SetListOverride([](int n) -> std::optional<std::string> {
    if (n == 0) return std::string(R"({"status_code":0,"extra":{"has_more":true},"data":{"items":[]}})");
    // A status_code of "0" given as a string is still taken as success, and this page's max_time
    // of "77" is what the third request echoes.
    if (n == 1) return std::string(R"({"status_code":"0","extra":{"has_more":true,"max_time":"77"}})");
    // has_more given as the string "false" ends the list, so exactly three requests are made.
    return std::string(R"({"status_code":0,"extra":{"has_more":"false","max_time":1}})");
  });
  RunJob();
  auto lists = service.targets("/share/load_videos/");
  ASSERT_EQ(lists.size(), 3u);
  EXPECT_EQ(lists[1], "/share/load_videos/?offset=21&count=21&user_id=123&max_time=");
  // The offset still grows by 21 per page, though no page held a video.
  EXPECT_EQ(lists[2], "/share/load_videos/?offset=42&count=21&user_id=123&max_time=77");
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载完成"}));
  EXPECT_EQ(window.rowCount(), 0);
}

// Every answer says there is more, so only the five-page cap ends the job, and it ends as a
// failure with the TooManyPages reason.
TEST_F(JobTest, EndlessPagingIsBounded) {
  settings.maxListPages = 5;
  service.SetListOverride(
      [](int) { return std::string(R"({"status_code":0,"extra":{"has_more":true,"max_time":1},"data":{}})"); });
  RunJob();
  EXPECT_EQ(service.targets("/share/load_videos/").size(), 5u);
  EXPECT_EQ(Ending(), (Calls{"ended", "message 信息：|下载失败"}));
  EXPECT_EQ(window.summary().endReason.kind, FailureReason::Kind::TooManyPages);
}

TEST_F(JobTest, AJobMakesNoMoreEnginesThanThreads) {
  std::vector<FakeVideo> videos;
  for (int i = 1; i <= 50; ++i) videos.push_back(Video(i, std::to_string(1504681200 + i)));
  service.SetVideos(videos);
  UserFolder();
  std::uint64_t before = ScriptEngine::CreatedCount();
  std::thread job([this] { RunJob(); });
  job.join();
  EXPECT_EQ(window.rowCount(), 50);
  // Fifty videos across three pages of the list share at most one new script engine for the whole
  // job.
  EXPECT_LE(ScriptEngine::CreatedCount() - before, 1u);
}

}  // namespace
}  // namespace vidlark::testing
