#include "job/list_page.h"

#include <string>

#include "job/job_texts.h"
#include "net/http_request.h"

namespace vidlark {
namespace {

// A member read as its JSON text: carried into a document of its own first, so
// that the strings "0" and "false" read like the number and the boolean.
Text MemberJson(JsonDocument document, const Text& name) { return document.GetDocument(name).ToJson(); }

// Why an answer that is not the service's list ended the job.
FailureReason NotTheList(const FetchedPage& fetched) {
  if (fetched.body.empty()) {
    FailureReason failed = RequestFailure(fetched);
    return failed ? failed : FailureReason::Of(FailureReason::Kind::EmptyList);
  }
  FailureReason reason = FailureReason::Of(FailureReason::Kind::NotAList);
  reason.status = fetched.status;
  reason.contentType = fetched.contentType;
  return reason;
}

}  // namespace

Text ListPageUrl(const Text& serviceUrl, std::int32_t offset, const Text& userId, const Text& maxTime) {
  return serviceUrl + "/share/load_videos/?offset=" + std::to_string(offset) +
         "&count=" + std::to_string(ListPageSize) + "&user_id=" + PercentEncoded(userId) +
         "&max_time=" + PercentEncoded(maxTime);
}

ListPage ReadListPage(JsonDocument& document, const FetchedPage& fetched) {
  // The service writes UTF-8; its prompts are shown as it wrote them.
  Text bodyText = Utf8ToLocal(fetched.body);
  document.Parse(bodyText);
  ListPage page;
  page.empty = bodyText.empty();
  page.hasMore = MemberJson(document.GetDocument("extra"), "has_more");
  page.statusCode = MemberJson(document, "status_code");
  page.maxTime = document.GetText("extra.max_time");
  page.prompts = document.GetText("data.prompts");
  page.items = document.GetDocument("data").GetDocument("items");
  return page;
}

VideoRecord ReadListItem(JsonDocument& items, std::int32_t index) {
  // The item document is taken once, for both members.
  JsonDocument item = items.GetElementDocument(index);
  VideoRecord video;
  video.id = item.GetText("id");
  video.mediaUrl = TextBefore(item.GetText("video.url_list[0]"), "&line");
  return video;
}

std::optional<PageEnd> EndOfList(const ListPage& page, const FetchedPage& fetched) {
  if (page.hasMore == "false") return PageEnd{Texts().finished, JobOutcome::Finished, {}, page.statusCode == "0"};
  if (page.empty) return PageEnd{Texts().failed, JobOutcome::Failed, NotTheList(fetched)};
  // No status at all: whatever answered, it was not the service's list.
  if (page.statusCode.empty()) return PageEnd{page.prompts, JobOutcome::Failed, NotTheList(fetched)};
  if (page.statusCode != "0") return PageEnd{page.prompts, JobOutcome::Refused, {}};
  return std::nullopt;
}

}  // namespace vidlark
