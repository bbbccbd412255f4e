/*
 * Generates the demo service's fixed catalogue and renders its pages. The constructor builds
 * videoCount videos, newest first, with ids, descriptions and creation times derived from each
 * video's index. It then overrides a few early videos with special texts or a failing media
 * answer, and finally drops the removed numbers. MakeMedia builds one media file that every video
 * shares. ListPage slices the vector by offset and count, SharePage looks a video up by id, and
 * both hand their text to service_pages.
 */
#include "demo_catalogue.h"

#include <algorithm>

#include "service_pages.h"

namespace vidlark::demo {
namespace {

const char* const kPhrases[] = {
    "周末去海边看日落", "第一次做红烧肉", "猫咪的日常", "城市夜景延时摄影", "清晨跑步十公里",
    "家乡的小吃",       "雨天的咖啡馆",   "山顶的云海", "教你折纸鹤",       "老街的黄昏",
};

// 2026-11-30 20:00:00 in the service's time (UTC+8).
constexpr std::int64_t kNewest = 1796040000;

void AppendBox(std::string& file, const char type[4], const std::string& payload) {
  // The size field counts the 8-byte header too and is written big-endian: a 16-byte payload gives
  // 24, written as bytes 00 00 00 18.
  auto size = static_cast<std::uint32_t>(8 + payload.size());
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>((size >> shift) & 0xFF));
  file.append(type, 4);
  file += payload;
}

std::string MakeMedia(std::size_t bytes) {
  std::string file;
  AppendBox(file, "ftyp", std::string("isom\0\0\x02\0isommp41", 16));
  // After the 24-byte ftyp box and mdat's 8-byte header, mdat fills the rest. A request for 49152
  // bytes gives a 49120-byte payload; a request for 32 bytes or fewer gets an empty mdat and a
  // 32-byte file.
  std::size_t payload = bytes > file.size() + 8 ? bytes - file.size() - 8 : 0;
  std::string data(payload, '\0');
  for (std::size_t i = 0; i < payload; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
  AppendBox(file, "mdat", data);
  return file;
}

}  // namespace

DemoCatalogue::DemoCatalogue(int videoCount, std::size_t mediaBytes, const std::vector<int>& removed)
    : media_(MakeMedia(mediaBytes)) {
  // Nine days apart for a small catalogue; closer for a large one, so that
  // thousands of videos still fall within the last fifteen years.
  std::int64_t step = std::clamp<std::int64_t>(15LL * 365 * 86400 / std::max(videoCount, 1), 3600, 9LL * 86400);
  for (int i = 0; i < videoCount; ++i) {
    DemoVideo video;
    video.id = std::to_string(7100000000000000000LL + static_cast<std::int64_t>(i) * 7919);
    video.description = std::string(kPhrases[i % 10]) + " 第" + std::to_string(i + 1) + "集";
    // Each video is one step older than the one before, plus an extra 0 to 3599 seconds back
    // derived from its index.
    video.createTime = kNewest - i * step - (i * 7877) % 3600;
    videos_.push_back(std::move(video));
  }
  if (videoCount > 1) videos_[1].description = "今天开心吗? \xF0\x9F\x98\x80 一起去公园";
  if (videoCount > 2) videos_[2].description = "这是我私藏的视频。一般人我才不分享！";
  if (videoCount > 4) videos_[4].mediaFails = true;
  // As a real page writes them inside its attribute: "&", quotes and angle
  // brackets as character references, some characters as numeric ones.
  const char* const referenced[] = {"Tom &amp; Jerry 第6集", "他说&quot;你好&quot;", "&lt;标签&gt;测试",
                                    "it&#39;s 周末", "箭头&#8594;和&#xA9;符号"};
  // Both the limit of five and videoCount bound this loop, so short catalogues keep their
  // generated texts.
  for (int i = 0; i < 5 && 5 + i < videoCount; ++i)
    videos_[static_cast<std::size_t>(5 + i)].description = referenced[i];
  // From the last, so that the numbers still name the videos they named.
  std::vector<int> gone = removed;
  std::sort(gone.rbegin(), gone.rend());
  // Duplicates are dropped because erasing one number twice would remove the video that moved into
  // its place. Numbers outside 1..videoCount are skipped.
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  for (int number : gone) {
    if (number >= 1 && number <= videoCount) videos_.erase(videos_.begin() + (number - 1));
  }
}

const DemoVideo* DemoCatalogue::Find(const std::string& id) const {
  for (const DemoVideo& video : videos_) {
    if (video.id == id) return &video;
  }
  return nullptr;
}

std::string DemoCatalogue::ListPage(const std::string& userId, std::int64_t offset, std::int64_t count,
                                    const std::string& mediaBase) const {
  constexpr std::int64_t kNow = kNewest * 1000;
  if (userId == kRefusedUserId) return service_pages::Refusal(2053, kRefusedPrompt, kNow);
  auto total = static_cast<std::int64_t>(videos_.size());
  offset = std::clamp<std::int64_t>(offset, 0, total);
  // A negative count reads as zero, and the end never passes the total: offset 40 and count 20
  // over 50 videos gives items 40 to 49 and no further page.
  std::int64_t end = std::clamp<std::int64_t>(offset + std::max<std::int64_t>(count, 0), offset, total);
  std::vector<service_pages::ListItem> items;
  std::int64_t maxTime = 0;
  for (std::int64_t i = offset; i < end; ++i) {
    const DemoVideo& video = videos_[static_cast<std::size_t>(i)];
    // The id is wrapped in quotes so that it is sent as a JSON string.
    items.push_back({"\"" + video.id + "\"", {mediaBase + "/media/" + video.id + ".mp4?sign=demo&line=0&ratio=720p"}});
    // Videos run newest first, so this ends as the page's oldest time in milliseconds; an empty
    // page leaves it at 0.
    maxTime = video.createTime * 1000;
  }
  return service_pages::ListPage(items, end < total, maxTime, kNow);
}

std::optional<std::string> DemoCatalogue::SharePage(const std::string& id) const {
  const DemoVideo* video = Find(id);
  if (video == nullptr) return std::nullopt;
  return service_pages::SharePage(video->id, video->description, std::to_string(video->createTime));
}

}  // namespace vidlark::demo
