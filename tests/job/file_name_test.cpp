/*
 * Tests FitFileName, which joins a description (given in the local code page) and a fixed tail
 * into a file name under NameRules: a length limit, plus whether Windows character rules apply.
 * Both rule sets replace path separators with full-width forms. The Windows rules also replace
 * reserved and control characters. Length counts UTF-8 bytes under the default rules and UTF-16
 * units under Windows rules. Cuts fall only between characters, and the tail stays whole.
 * NameRulesFor reads the rules from a real file system.
 */
#include "job/file_name.h"

#include <gtest/gtest.h>

#include <QString>

#include "util/code_page.h"

namespace vidlark {
namespace {

// Converts the UTF-16 result to UTF-8 so it can be compared with byte strings.
std::string Utf8(const std::u16string& name) { return QString::fromStdU16String(name).toStdString(); }

const Text kTail = "_2017-9-05 14-03-27.MP4";

TEST(FileName, TheExactNameWhereverTheFileSystemTakesIt) {
  // Default rules: no Windows character rules, and a 255-byte limit as the long-name test below
  // shows.
  NameRules linux;
  NameRules windows{255, true};
  struct Case {
    const char* description;
    const char* onLinux;
    const char* onWindows;
  };
  const Case cases[] = {
      {"abc", "abc", "abc"},
      {"", "", ""},
      {"猫咪的日常 #1!", "猫咪的日常 #1!", "猫咪的日常 #1!"},
      {"a/b\\c", "a／b＼c", "a／b＼c"},
      {"../..", "..／..", "..／.."},
      {"why: a*b?\"c\"<d>|e", "why: a*b?\"c\"<d>|e", "why： a＊b？＂c＂＜d＞｜e"},
      {"tab\there", "tab\there", "tab␉here"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8(FitFileName(Local(c.description), kTail, linux)), std::string(c.onLinux) + "_2017-9-05 14-03-27.MP4")
        << c.description;
    EXPECT_EQ(Utf8(FitFileName(Local(c.description), kTail, windows)),
              std::string(c.onWindows) + "_2017-9-05 14-03-27.MP4")
        << c.description;
  }
}

TEST(FileName, ALongNameLosesTheEndOfItsDescriptionOnly) {
  std::string longDescription;
  for (int i = 0; i < 100; ++i) longDescription += "视";  // 300 bytes of UTF-8, 100 UTF-16 units
  longDescription += "!";
  NameRules linux;
  std::u16string fitted = FitFileName(Local(longDescription), kTail, linux);
  std::string name = Utf8(fitted);
  EXPECT_EQ(NameUnits(fitted, linux), name.size());
  // 23 bytes of tail leave 232 for the description: 77 whole characters.
  EXPECT_EQ(name, longDescription.substr(0, 77 * 3) + "_2017-9-05 14-03-27.MP4");
  EXPECT_LE(name.size(), 255u);
  // The same on every run.
  EXPECT_EQ(FitFileName(Local(longDescription), kTail, linux), fitted);
  // Windows counts UTF-16 units: the same name fits there whole.
  EXPECT_EQ(Utf8(FitFileName(Local(longDescription), kTail, NameRules{255, true})),
            longDescription + "_2017-9-05 14-03-27.MP4");
  // A tight file system: cut between characters, never inside one.
  NameRules tight{30, false};
  // The limit of 30 minus the 23-byte tail leaves 7 bytes. "ab" plus 视 uses 5, and 频 would make it
  // 8, so the cut comes after 视.
  EXPECT_EQ(Utf8(FitFileName(Local("ab视频视频"), kTail, tight)), "ab视_2017-9-05 14-03-27.MP4");
  // A limit of 10 is smaller than the tail itself. The whole description is dropped and the tail
  // is kept.
  EXPECT_EQ(Utf8(FitFileName(Local("视频"), kTail, NameRules{10, false})), "_2017-9-05 14-03-27.MP4")
      << "the tail stays whole even when nothing else fits";
}

TEST(FileName, TheFileSystemIsAsked) {
  NameRules rules = NameRulesFor(std::filesystem::temp_directory_path());
  // The temp folder's file system is expected to allow at least 14 units and to use no Windows
  // character rules.
  EXPECT_GE(rules.maxUnits, 14u);
  EXPECT_FALSE(rules.windowsCharacters);
}

}  // namespace
}  // namespace vidlark
