// The archive file of a user's folder on its own: what it reads back, how it
// is compacted, and its writer's batches.
#include "job/user_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "job/archive_writer.h"
#include "support/temp_folder.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

TEST(UserArchive, IsCompactedAllAtOnceWhenMostOfItIsSuperseded) {
  TempFolder folder;
  {
    UserArchive archive(folder.path());
    for (int i = 0; i < 200; ++i) {
      ArchivedVideo video{"7",
                          "v" + std::to_string(i % 3) + ".MP4",
                          static_cast<std::uint64_t>(i),
                          1504681200,
                          Local("描述"),
                          "2017-9-06 15:00:00",
                          std::nullopt};
      ASSERT_TRUE(archive.Record(video));
    }
    ASSERT_TRUE(archive.Record(ArchivedVideo{"8", "w.MP4", 5, 1504681201, "w", "t", std::nullopt}));
  }
  auto lines = [&] {
    std::ifstream in(folder.path() / UserArchive::kFileName);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  };
  EXPECT_EQ(lines(), 201);
  UserArchive read(folder.path());
  read.CompactIfWorthIt();
  EXPECT_EQ(lines(), 2) << "one line a video";
  UserArchive again(folder.path());
  ASSERT_EQ(again.size(), 2u);
  ASSERT_NE(again.Find("7"), nullptr);
  EXPECT_EQ(again.Find("7")->file, "v1.MP4") << "the latest line of an id wins";
  EXPECT_EQ(again.Find("7")->size, 199u);
  EXPECT_EQ(again.Find("7")->description, Local("描述"));
  EXPECT_EQ(again.OwnerOf("v0.MP4"), nullptr) << "a name the video left is no longer its";
  EXPECT_EQ(*again.OwnerOf("w.MP4"), "8");
  EXPECT_FALSE(fs::exists(folder.path() / ".vidlark-archive.new"));
}

TEST(ArchiveWriter, KnowsAtOnceAndWritesInBatches) {
  TempFolder folder;
  auto lines = [&] {
    std::ifstream in(folder.path() / UserArchive::kFileName);
    return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
  };
  {
    ArchiveWriter writer(folder.path());
    for (int i = 0; i < 300; ++i) {
      writer.Record(ArchivedVideo{std::to_string(i), "v" + std::to_string(i) + ".MP4", 5, 1504681200, "d", "t", std::nullopt});
      ASSERT_TRUE(writer.Find(std::to_string(i)).has_value()) << "known the moment it is recorded";
    }
    EXPECT_EQ(writer.OwnerOf("v7.MP4"), std::optional<Text>("7"));
    writer.Flush();
    EXPECT_EQ(lines(), 300) << "on the disk once Flush returns";
    EXPECT_LE(writer.Batches(), 3u) << "one flush of the folder and one of the archive for many videos";
    writer.Record(ArchivedVideo{"300", "last.MP4", 5, 1504681200, "d", "t", std::nullopt});
  }
  EXPECT_EQ(lines(), 301) << "what was recorded is written before the writer goes";
  EXPECT_EQ(UserArchive(folder.path()).size(), 301u);
}

}  // namespace
}  // namespace vidlark::testing
