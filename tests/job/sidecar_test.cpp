// The .nfo sidecars that media libraries read beside the videos: what they
// say, read back with Qt's XML reader, and the run that fills the gaps from
// the archive alone.
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>

#include "job/nfo_sidecar.h"
#include "job_fixture.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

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

}  // namespace
}  // namespace vidlark::testing
