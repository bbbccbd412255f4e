// The name a video's file gets in the user's folder: "<description>_<publish
// time>.MP4" exactly, wherever the file system takes that name; otherwise a
// mended name, the same on every run, so that every video can be saved.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "job/video_record.h"
#include "util/text.h"

namespace vidlark {

// What the file system of a folder allows in one name.
struct NameRules {
  // The longest name, in the units the file system counts: bytes of UTF-8 on
  // Linux and macOS, UTF-16 units on Windows.
  std::size_t maxUnits = 255;
  // Windows also refuses : * ? " < > | and control characters in a name.
  bool windowsCharacters = false;
};

// The rules of the file system that holds `folder` (asked where it can tell).
NameRules NameRulesFor(const std::filesystem::path& folder);

// The file name of a video, as the file system will see it (UTF-16 here,
// converted only when the path is made). In the description, "/" and "\"
// become the full-width "／" and "＼" (and on Windows the characters it
// refuses their full-width forms, control characters their pictures); a name
// still too long loses characters from the end of its description until it
// fits. `tail` ("_<time>.MP4", or with an id before ".MP4") stays whole.
std::u16string FitFileName(const Text& description, const Text& tail, const NameRules& rules);

// Where a video's file goes in `folder`: "<description>_<publish time with -
// for :>.MP4", fitted as FitFileName does; `withId` puts "_<id>" before ".MP4"
// (the id's letters and digits only, at most 32), for a video whose name
// another video's file holds.
std::filesystem::path VideoFilePath(const std::filesystem::path& folder, const VideoRecord& video, bool withId,
                                    const NameRules& rules);

// The length of a name in the units of the rules.
std::size_t NameUnits(std::u16string_view name, const NameRules& rules);

}  // namespace vidlark
