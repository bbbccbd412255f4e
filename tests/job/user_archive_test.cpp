// The archive file of a user's folder on its own: what it reads back, how it
// is compacted, and its writer's batches.
#include "job/user_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "job/archive_writer.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "util/code_page.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// Counts newline bytes in the folder's archive file, so each record or pass adds one. A missing
// file opens as a failed stream and counts 0.
std::ptrdiff_t LinesIn(const fs::path& folder) {
  std::ifstream in(folder / ArchiveFile::kFileName);
  return std::count(std::istreambuf_iterator<char>(in), {}, '\n');
}

// Two hundred appends all carry id "7" and rotate the names v0, v1, v2 with size i. So the latest
// line, i = 199, names v1.MP4 (199 % 3 = 1) with size 199.
TEST(UserArchive, IsCompactedAllAtOnceWhenMostOfItIsSuperseded) {
  TempFolder folder;
  {
    ArchiveIndex index;
    ArchiveFile file(folder.path(), index);
    for (int i = 0; i < 200; ++i) {
      ArchivedVideo video{"7",
                          "v" + std::to_string(i % 3) + ".MP4",
                          static_cast<std::uint64_t>(i),
                          1504681200,
                          Local("描述"),
                          "2017-9-06 15:00:00",
                          std::nullopt,
                          {}};
      ASSERT_FALSE(file.Append({video}));
    }
    // The video and its pass go in as separate lines; the 203 counted below depends on that.
    ASSERT_FALSE(file.Append({ArchivedVideo{"8", "w.MP4", 5, 1504681201, "w", "t", std::nullopt, {}}}, 1700000000));
    // An empty batch with a time records only a whole pass. It lands after the 1700000000 pass, so
    // it is the latest, though its time is earlier.
    ASSERT_FALSE(file.Append({}, 1600000000));
  }
  // 203 lines: 200 for id 7, one for id 8, and one for each of the two passes. After compaction, 3
  // remain: two ids and the last pass.
  EXPECT_EQ(LinesIn(folder.path()), 203);
  ArchiveIndex read;
  ArchiveFile file(folder.path(), read);
  file.CompactIfWorthIt(read);
  EXPECT_EQ(LinesIn(folder.path()), 3) << "one line a video, and the last whole pass";
  ArchiveIndex again = ReadArchive(folder.path());
  ASSERT_EQ(again.size(), 2u);
  ASSERT_NE(again.Find("7"), nullptr);
  EXPECT_EQ(again.Find("7")->file, "v1.MP4") << "the latest line of an id wins";
  EXPECT_EQ(again.Find("7")->size, 199u);
  EXPECT_EQ(again.Find("7")->description, Local("描述"));
  EXPECT_EQ(again.OwnerOf("v0.MP4"), nullptr) << "a name the video left is no longer its";
  EXPECT_EQ(*again.OwnerOf("w.MP4"), "8");
  // Passes are recorded in the order they end: the last recorded is the
  // latest, even where a clock once set ahead wrote a later time before it.
  EXPECT_EQ(again.LastWholePass(), std::optional<std::int64_t>(1600000000)) << "the last recorded pass, kept";
  // The temporary ".new" file beside the archive must be gone once compaction returns.
  EXPECT_FALSE(fs::exists(folder.path() / ".vidlark-archive.new"));
}

// Records are found through the writer at once, before any flush. Flush then puts all 300 on the
// disk in a few batches rather than one write per record.
TEST(ArchiveWriter, KnowsAtOnceAndWritesInBatches) {
  TempFolder folder;
  {
    ArchiveWriter writer(folder.path());
    for (int i = 0; i < 300; ++i) {
      writer.Record(ArchivedVideo{
          std::to_string(i), "v" + std::to_string(i) + ".MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
      ASSERT_TRUE(writer.Find(std::to_string(i)).has_value()) << "known the moment it is recorded";
    }
    EXPECT_EQ(writer.OwnerOf("v7.MP4"), std::optional<Text>("7"));
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(LinesIn(folder.path()), 300) << "on the disk once Flush returns";
    EXPECT_LE(writer.Batches(), 3u) << "one flush of the folder and one of the archive for many videos";
    // This record is never flushed by hand; the 301 lines counted after the scope show the
    // writer's destruction writes it.
    writer.Record(ArchivedVideo{"300", "last.MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
  }
  EXPECT_EQ(LinesIn(folder.path()), 301) << "what was recorded is written before the writer goes";
  EXPECT_EQ(ReadArchive(folder.path()).size(), 301u);
}

// A folder is created under the archive's file name, so every append fails with is_a_directory.
TEST(ArchiveWriter, AnArchiveThatCannotBeWrittenIsNeverCalledDurable) {
  TempFolder folder;
  // Where the archive's file should be, a folder: every append fails, as on a broken disk.
  fs::create_directory(folder.path() / ArchiveFile::kFileName);
  ArchiveWriter writer(folder.path());
  writer.Record(ArchivedVideo{"1", "one.MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
  const auto started = std::chrono::steady_clock::now();
  std::error_code error = writer.Flush();
  EXPECT_EQ(error, std::errc::is_a_directory) << "the failure and its reason, not a false 'on the disk'";
  EXPECT_EQ(writer.Failure(), error);
  // Waits of one, two and four batch intervals add up to the seven checked here.
  EXPECT_GE(std::chrono::steady_clock::now() - started, ArchiveWriter::kBatchInterval * 7)
      << "tried again, each wait twice the last, before giving up";
  EXPECT_EQ(writer.Batches(), 0u);
  writer.Record(ArchivedVideo{"2", "two.MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
  // Once the writer has given up, a later Flush returns the stored error instead of trying again.
  EXPECT_EQ(writer.Flush(), error) << "failed for good: a later flush says so at once";
}

// Flush blocks while it retries, so it runs on its own thread. The main thread waits for one
// failed try, then removes the blocking folder so a later try succeeds.
TEST(ArchiveWriter, ABatchThatFailedOnceIsWrittenWholeWhenTheDiskRecovers) {
  TempFolder folder;
  const fs::path blocker = folder.path() / ArchiveFile::kFileName;
  fs::create_directory(blocker);
  ArchiveWriter writer(folder.path());
  writer.Record(ArchivedVideo{"1", "one.MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
  writer.Record(ArchivedVideo{"2", "two.MP4", 5, 1504681200, "d", "t", std::nullopt, {}});
  std::thread flusher([&] { EXPECT_FALSE(writer.Flush()); });
  // The first try fails; the disk recovers before the next.
  ASSERT_TRUE(WaitUntil([&] { return writer.FailedTries() >= 1; }));
  fs::remove(blocker);
  flusher.join();
  EXPECT_FALSE(writer.Failure());
  ArchiveIndex read = ReadArchive(folder.path());
  // Both records of the batch that first failed must be read back.
  EXPECT_EQ(read.size(), 2u) << "nothing of the failed batch is lost";
}

}  // namespace
}  // namespace vidlark::testing
