// The generated catalogue of the demo service: every user ID gets the same
// videos, chosen so that one run shows every row status and message the
// program can show (Chinese descriptions, a "?" and an emoji, the service's
// private-video placeholder, character references as a page writes them, dates spread over months, one media answer
// that fails, one user ID the service refuses).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidlark::demo {

struct DemoVideo {
  std::string id;           // decimal digits, sent as a JSON string
  std::string description;  // UTF-8, as the share page carries it
  std::int64_t createTime;  // Unix seconds
  bool mediaFails = false;  // its media answer is a 404 page
};

class DemoCatalogue {
 public:
  // The user ID that the service refuses with its own prompt.
  static constexpr const char* kRefusedUserId = "0";
  static constexpr const char* kRefusedPrompt = "该用户不存在或已注销";

  // `removed`: numbers (from 1) of videos left out, as if their creator had
  // deleted them; the others keep their ids, texts and times.
  explicit DemoCatalogue(int videoCount = 50, std::size_t mediaBytes = std::size_t{48} * 1024,
                         const std::vector<int>& removed = {});

  const std::vector<DemoVideo>& videos() const { return videos_; }
  const DemoVideo* Find(const std::string& id) const;

  // The list API's answer for one page; `mediaBase` is the scheme and host that
  // media URLs point to.
  std::string ListPage(const std::string& userId, std::int64_t offset, std::int64_t count,
                       const std::string& mediaBase) const;
  // The share page of a video, or nullopt for an unknown id.
  std::optional<std::string> SharePage(const std::string& id) const;
  // The media file: a small MP4 whose top-level boxes add up to its size.
  const std::string& Media() const { return media_; }

 private:
  std::vector<DemoVideo> videos_;
  std::string media_;
};

}  // namespace vidlark::demo
