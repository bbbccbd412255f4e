#include "service_pages.h"

namespace vidlark::service_pages {

// Items are joined with commas, and an item with no URLs gets only its id; idJson 66 with URLs a
// and b gives {"id":66,"video":{"url_list":["a","b"]}}. No items give "items":[].
std::string ListPage(const std::vector<ListItem>& items, bool hasMore, std::int64_t maxTime, std::int64_t now) {
  std::string written;
  for (const ListItem& item : items) {
    if (!written.empty()) written += ",";
    written += "{\"id\":" + item.idJson;
    if (!item.urlList.empty()) {
      written += ",\"video\":{\"url_list\":[";
      for (size_t i = 0; i < item.urlList.size(); ++i) written += (i > 0 ? ",\"" : "\"") + item.urlList[i] + "\"";
      written += "]}";
    }
    written += "}";
  }
  return "{\"status_code\":0,\"extra\":{\"now\":" + std::to_string(now) +
         ",\"has_more\":" + (hasMore ? "true" : "false") + ",\"max_time\":" + std::to_string(maxTime) +
         "},\"data\":{\"prompts\":\"\",\"items\":[" + written + "]}}";
}

// The extra object here carries only now, without has_more or max_time.
std::string Refusal(int statusCode, const std::string& prompt, std::int64_t now) {
  return "{\"status_code\":" + std::to_string(statusCode) + ",\"extra\":{\"now\":" + std::to_string(now) +
         "},\"data\":{\"prompts\":\"" + prompt + "\",\"items\":[]}}";
}

// createTime is inserted unquoted, so it must already be JSON number text.
std::string SharePage(const std::string& id, const std::string& description, const std::string& createTime) {
  // The head closes a tag with " />" before the description's marker, as the
  // real page does: the right marker must be looked for after the left one.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\" /><title>Vidlark</title></head><body>"
         "<input type=\"hidden\" id=\"ShareAppDesc\" value=\"" +
         description +
         "\" />"
         "<script>var data = {\"aweme_id\":\"" +
         id + "\",\"create_time\":" + createTime + ",\"author\":{\"nickname\":\"demo\"}};</script></body></html>";
}

}  // namespace vidlark::service_pages
