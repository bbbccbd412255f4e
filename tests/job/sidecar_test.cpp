// The .nfo sidecars that media libraries read beside the videos: what they
// say, read back with Qt's XML reader, and the run that fills the gaps from
// the archive alone.
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

#include "job/nfo_sidecar.h"
#include "job/user_archive.h"
#include "job_fixture.h"
#include "support/folder_names.h"
#include "util/text.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

fs::path Under(const fs::path& folder, const std::string& utf8) {
  return folder / fs::path(std::u8string(utf8.begin(), utf8.end()));
}

struct Sidecar {
  std::map<std::string, std::string> elements;  // child of <movie>: its text
  std::string uniqueIdType;
  bool wellFormed = false;
};

Sidecar ReadSidecar(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  Sidecar sidecar;
  if (!xml.readNextStartElement() || xml.name() != QStringLiteral("movie")) return sidecar;
  while (xml.readNextStartElement()) {
    const std::string name = xml.name().toString().toStdString();
    if (name == "uniqueid") sidecar.uniqueIdType = xml.attributes().value("type").toString().toStdString();
    sidecar.elements[name] = xml.readElementText().toStdString();
  }
  sidecar.wellFormed = !xml.hasError();
  return sidecar;
}

// The videos of a folder, by the stem their sidecar must share.
std::vector<fs::path> Videos(const fs::path& folder) {
  std::vector<fs::path> videos;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".MP4") videos.push_back(entry.path());
  }
  return videos;
}

class SidecarTest : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    settings.writeNfo = true;
  }
};

TEST_F(SidecarTest, EachSavedVideoGetsASidecarThatSaysWhatItIs) {
  struct Case {
    const char* name;
    std::string description;  // as the share page carries it
    std::string title;        // as the sidecar must say it
  };
  const std::string longDescription = [] {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "长";  // 360 bytes: the file's name is cut
    return text;
  }();
  const Case cases[] = {
      {"plain", "猫咪的日常", "猫咪的日常"},
      {"markup", "a <b> & \"c\" 'd'", "a <b> & \"c\" 'd'"},
      {"control characters", "bell\x07 tab\t end\x1f", "bell tab\t end"},
      {"long, its name mended", longDescription, longDescription},
      {"twin", "twin", "twin"},
      {"twin with its id", "twin", "twin"},
  };
  std::vector<FakeVideo> videos;
  for (size_t i = 0; i < std::size(cases); ++i) {
    videos.push_back(
        FakeVideo{std::to_string(i + 1), cases[i].description, "1504681200", "media-" + std::to_string(i)});
  }
  service.SetVideos(videos);
  RunJob();
  ASSERT_EQ(window.summary().savedNow, static_cast<int>(std::size(cases)));

  const std::vector<fs::path> saved = Videos(UserFolder());
  ASSERT_EQ(saved.size(), std::size(cases));
  std::map<std::string, Sidecar> byId;
  for (const fs::path& video : saved) {
    const fs::path sidecar = SidecarPath(video);
    ASSERT_TRUE(fs::exists(sidecar)) << "beside " << video;
    Sidecar read = ReadSidecar(sidecar);
    ASSERT_TRUE(read.wellFormed) << sidecar;
    byId[read.elements["uniqueid"]] = read;
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Sidecar& read = byId[std::to_string(i + 1)];
    EXPECT_EQ(read.elements.at("title"), cases[i].title) << cases[i].name;
    EXPECT_EQ(read.elements.at("plot"), cases[i].title) << cases[i].name;
    EXPECT_EQ(read.elements.at("premiered"), "2017-09-06") << "the day of the file name, 2017-9-06 15-00-00";
    EXPECT_EQ(read.elements.at("year"), "2017");
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)")
                    .match(QString::fromStdString(read.elements.at("dateadded")))
                    .hasMatch());
    EXPECT_EQ(read.uniqueIdType, "vidlark");
    EXPECT_EQ(read.elements.at("tag"), "123") << "the user it came from";
  }
  // The id-suffixed twin's sidecar carries the id too: the same stem as its video.
  EXPECT_TRUE(fs::exists(UserFolder() / "twin_2017-9-06 15-00-00_6.nfo"));

  // Sidecars are neither videos nor leftovers: a re-run finds every video saved, and keeps them.
  RecordingWindow again;
  DownloadWorker(again, settings);
  EXPECT_EQ(again.summary().alreadySaved, static_cast<int>(std::size(cases)));
  for (const fs::path& video : saved) EXPECT_TRUE(fs::exists(SidecarPath(video)));
}

TEST_F(SidecarTest, ARunWithTheOptionWritesTheMissingOnesFromTheArchiveAlone) {
  service.SetVideos({Video(1, "1504681200"), Video(2, "1504591407"), Video(3, "1504508400")});
  settings.writeNfo = false;
  RunJob();
  ASSERT_EQ(Videos(UserFolder()).size(), 3u);
  for (const fs::path& video : Videos(UserFolder())) EXPECT_FALSE(fs::exists(SidecarPath(video)));

  // With the option, stopping at the first saved video: the others' come from the archive.
  settings.writeNfo = true;
  settings.stopAtSaved = 1;
  const size_t pages = service.targets("/share/video/").size();
  const size_t media = service.targets("/media/").size();
  RecordingWindow again;
  DownloadWorker(again, settings);
  EXPECT_EQ(service.targets("/share/video/").size(), pages);
  EXPECT_EQ(service.targets("/media/").size(), media);
  for (const fs::path& video : Videos(UserFolder())) {
    Sidecar read = ReadSidecar(SidecarPath(video));
    EXPECT_TRUE(read.wellFormed) << video;
    EXPECT_EQ(read.elements["tag"], "123");
  }
  EXPECT_EQ(ReadSidecar(SidecarPath(UserFolder() / "video 2_2017-9-05 14-03-27.MP4")).elements["premiered"],
            "2017-09-05");

  // A file saved before there was an archive gets its sidecar from its share page.
  fs::remove(UserFolder() / ".vidlark-archive");
  fs::remove(SidecarPath(UserFolder() / "video 1_2017-9-06 15-00-00.MP4"));
  RecordingWindow third;
  DownloadWorker(third, settings);
  EXPECT_EQ(ReadSidecar(SidecarPath(UserFolder() / "video 1_2017-9-06 15-00-00.MP4")).elements["title"], "video 1");
}

// The share page writes the description as an attribute value, with
// character references; the list, the file's name and the .nfo carry the
// characters they stand for, decoded once.
TEST_F(SidecarTest, CharacterReferencesInTheDescriptionAreDecodedOnce) {
  struct Case {
    std::string page;    // as the share page writes it
    std::string listed;  // as the row, the name and the .nfo say it
  };
  const Case cases[] = {
      {"Tom &amp; Jerry 第1集", "Tom & Jerry 第1集"},
      {"他说&quot;你好&quot;", "他说\"你好\""},
      {"&lt;标签&gt;测试", "<标签>测试"},
      {"it&#39;s 周末 &apos;", "it's 周末 '"},
      {"箭头&#8594;和&#x2192;&#X2192;", "箭头→和→→"},
      {"a&nbsp;b", "a b"},
      {"&amp;lt; once", "&lt; once"},
      {"why&#63; &#x1F600;ok", "why ok"},  // a "?" goes as every "?" does, and so does what code page 936 lacks
      {"&amp &#; &#x; &#x110000; &#xD800; &#0; &unknown; &#-1; & ;",
       "&amp &#; &#x; &#x110000; &#xD800; &#0; &unknown; &#-1; & ;"},
  };
  std::vector<FakeVideo> videos;
  for (size_t i = 0; i < std::size(cases); ++i) {
    videos.push_back(
        FakeVideo{std::to_string(i + 1), cases[i].page, std::to_string(1504681200 + i), "media-" + std::to_string(i)});
  }
  service.SetVideos(videos);
  RunJob();
  ASSERT_EQ(window.rowCount(), static_cast<int>(std::size(cases)));
  const std::vector<std::string> names = FileNames(UserFolder());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int row = static_cast<int>(i);
    EXPECT_EQ(window.cell(row, ListColumn::Description), cases[i].listed) << cases[i].page;
    EXPECT_EQ(window.cell(row, ListColumn::Status), "完成下载") << cases[i].page;
    const std::string name = cases[i].listed + "_" + ReplaceAll(window.cell(row, ListColumn::PublishTime), ":", "-");
    ASSERT_TRUE(fs::exists(Under(UserFolder(), name + ".MP4"))) << name;
    const Sidecar read = ReadSidecar(Under(UserFolder(), name + ".nfo"));
    ASSERT_TRUE(read.wellFormed) << name;
    EXPECT_EQ(read.elements.at("plot"), cases[i].listed) << "escaped once, read back once";
  }
}

// Files saved before references were decoded keep their names: the archive
// finds them by id, and without an archive the name as the page wrote it
// finds them. Nothing is fetched again and no second copy is made.
TEST_F(SidecarTest, FilesNamedBeforeTheDecodingAreFoundAndKeepTheirNames) {
  FakeVideo archived{"1", "Tom &amp; Jerry", "1504681201", "media-1"};
  FakeVideo unarchived{"2", "it&#39;s 周末", "1504681202", "media-2"};
  service.SetVideos({archived, unarchived});
  const fs::path folder = UserFolder();
  const std::string archivedName = "Tom &amp; Jerry_2017-9-06 15-00-01.MP4";
  const std::string unarchivedName = "it&#39;s 周末_2017-9-06 15-00-02.MP4";
  std::ofstream(Under(folder, archivedName), std::ios::binary) << "media-1";
  std::ofstream(Under(folder, unarchivedName), std::ios::binary) << "media-2";
  {
    ArchiveIndex index;
    ArchiveFile file(folder, index);
    ArchivedVideo old;
    old.id = "1";
    old.file = archivedName;
    old.size = 7;
    old.publishSeconds = 1504681201;
    old.description = "Tom &amp; Jerry";
    old.publishTimeText = "2017-9-06 15:00:01";
    ASSERT_FALSE(file.Append({old}));
  }
  settings.writeNfo = false;
  RunJob();
  EXPECT_EQ(window.summary().alreadySaved, 2);
  EXPECT_EQ(window.summary().savedNow, 0);
  for (const RecordedRequest& request : service.requests()) {
    EXPECT_FALSE(request.target.starts_with("/media/")) << request.target;
  }
  std::vector<std::string> names = FileNames(folder);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{archivedName, unarchivedName}));
}

}  // namespace
}  // namespace vidlark::testing
