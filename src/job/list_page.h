// One page of a user's video list: the URL that asks for it, what the job
// reads of the service's answer and of each of its items, and how a page ends
// the job.
#pragma once

#include <cstdint>
#include <optional>

#include "job/download_worker.h"
#include "job/failure_reason.h"
#include "job/page_fetch.h"
#include "job/video_record.h"
#include "json/json_document.h"
#include "util/text.h"

namespace vidlark {

// "<service>/share/load_videos/?offset=…&count=21&user_id=…&max_time=…", every
// value percent-encoded: max_time comes from the network, and no text may add
// a parameter.
Text ListPageUrl(const Text& serviceUrl, std::int32_t offset, const Text& userId, const Text& maxTime);

// What the job reads of one answer.
struct ListPage {
  bool empty = true;   // the body was empty
  Text hasMore;        // JSON text of "extra.has_more": "false" on the last page
  Text statusCode;     // JSON text of "status_code": "0" when the service answered
  Text maxTime;        // "extra.max_time", echoed in the next request even when empty
  Text prompts;        // "data.prompts", the service's own words when it refused
  JsonDocument items;  // "data.items"
};

// Reads the answer into `document` (one for the whole job), and what the job
// needs of it.
ListPage ReadListPage(JsonDocument& document, const FetchedPage& fetched);

// The video of the item at `index`: its id, and its media URL cut before "&line".
VideoRecord ReadListItem(JsonDocument& items, std::int32_t index);

// How a page ends the job once its videos are processed.
struct PageEnd {
  Text message;
  JobOutcome outcome;
  FailureReason reason;  // when the answer is to blame
  // The service said this was the last page of its list, and listed it: every
  // video of the profile has been listed by now.
  bool wholeList = false;
};
// Nothing while more pages follow.
std::optional<PageEnd> EndOfList(const ListPage& page, const FetchedPage& fetched);

}  // namespace vidlark
