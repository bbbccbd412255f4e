// Media bodies that end with the connection, no length announced: an MP4's
// boxes tell a whole file from a cut one.
#include "job/mp4_boxes.h"

#include <gtest/gtest.h>

#include <fstream>

#include "job/video_file.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;

// A small MP4: an "ftyp" box and an "mdat" box of `payload` bytes.
std::string Mp4(size_t payload) {
  auto box = [](const char* type, const std::string& body) {
    std::string out(4, '\0');
    uint32_t size = static_cast<uint32_t>(8 + body.size());
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>((size >> (24 - 8 * i)) & 0xFF);
    return out + type + body;
  };
  return box("ftyp", std::string("isom\0\0\0\0isom", 12)) + box("mdat", std::string(payload, 'm'));
}

TEST(MediaWithoutLength, AnMp4IsTakenOnlyWhenItsBoxesAddUp) {
  struct Case {
    const char* name;
    std::string body;
    SaveOutcome outcome;
    bool worthAnotherTry;
  };
  const std::string whole = Mp4(5000);
  const Case cases[] = {
      {"whole MP4", whole, SaveOutcome::Saved, false},
      {"MP4 cut mid-box", whole.substr(0, 1000), SaveOutcome::Failed, true},
      {"MP4 cut in a box header", whole.substr(0, whole.size() - 5000 - 3), SaveOutcome::Failed, true},
      {"not an MP4: today's rule", std::string(1000, 'x'), SaveOutcome::Saved, false},
  };
  for (const Case& c : cases) {
    std::string body = c.body;
    // HTTP/1.0 without a length: the body ends with the connection.
    RawHttpServer server(
        [body](const RawRequest&) { return "HTTP/1.0 200 OK\r\nContent-Type: video/mp4\r\n\r\n" + body; });
    server.SetCloseAfter([](const RawRequest&) { return true; });
    TempFolder folder;
    RunControl control;
    fs::path target = folder.path() / "v.MP4";
    SaveResult saved = SaveMediaFile(server.base() + "/v.mp4", target, {}, control);
    EXPECT_EQ(saved.outcome, c.outcome) << c.name;
    EXPECT_EQ(saved.worthAnotherTry, c.worthAnotherTry) << c.name;
    EXPECT_EQ(fs::exists(target), c.outcome == SaveOutcome::Saved) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()),
              c.outcome == SaveOutcome::Saved ? 1 : 0)
        << c.name << ": no temporary file is left";
  }
}

TEST(MediaWithoutLength, BoxesAreWalkedByTheirHeaders) {
  TempFolder folder;
  auto check = [&](const std::string& bytes) {
    fs::path file = folder.path() / "f";
    std::ofstream(file, std::ios::binary) << bytes;
    return CheckMp4Boxes(file);
  };
  std::string large = Mp4(0);
  // A 64-bit box size (size 1, then the real size after the type).
  std::string big = std::string("\0\0\0\x01mdat", 8) + std::string("\0\0\0\0\0\0\0\x18", 8) + "12345678";
  EXPECT_EQ(check(large + big), Mp4Check::Whole);
  EXPECT_EQ(check(large + std::string("\0\0\0\0mdat", 8) + "to the end"), Mp4Check::Whole);
  EXPECT_EQ(check(large + std::string("\0\0\0\x04mdat", 8)), Mp4Check::Truncated) << "a box smaller than its header";
  EXPECT_EQ(check("moov"), Mp4Check::NotMp4);
  EXPECT_EQ(check(""), Mp4Check::NotMp4);
}

}  // namespace
}  // namespace vidlark::testing
