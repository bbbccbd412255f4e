// The service's wire format as our stand-ins write it: list-API answers and
// share pages. The demo service and the tests' fake service both serve these,
// so that the program meets one shape of the service everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vidlark::service_pages {

struct ListItem {
  std::string idJson;                // the item's "id" as JSON text: "\"66\"" or 66
  std::vector<std::string> urlList;  // "video.url_list"; empty: the item has no "video" member
};

// A successful answer of the list API:
//   {"status_code":0,"extra":{"now":N,"has_more":B,"max_time":M},"data":{"prompts":"","items":[...]}}
std::string ListPage(const std::vector<ListItem>& items, bool hasMore, std::int64_t maxTime, std::int64_t now);

// The list API refusing, with its own prompt (UTF-8) and no items.
std::string Refusal(int statusCode, const std::string& prompt, std::int64_t now);

// A video's share page: the description (UTF-8) in the ShareAppDesc input and
// the publish time after "create_time": in the page's script.
std::string SharePage(const std::string& id, const std::string& description, const std::string& createTime);

}  // namespace vidlark::service_pages
