// The archive of a user's folder: a hidden text file of our own, one JSON line
// per saved video (id, file name, size, publish time, description, time text,
// and since when it is gone from the profile), appended once the video's file
// has its final name or its mark changes. It spares a re-run the
// share page of every video already saved; the files on disk stay the truth.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "util/text.h"

namespace vidlark {

struct ArchivedVideo {
  Text id;
  std::string file;  // the file's name in the user's folder, UTF-8
  std::uint64_t size = 0;
  std::int64_t publishSeconds = 0;
  Text description;
  Text publishTimeText;
  // When a whole listing of the profile first went without this video (the
  // creator deleted or hid it), in seconds since 1970; none while it is listed.
  std::optional<std::int64_t> goneSince;
  // The SHA-256 of the file as it was saved, 64 lowercase hex digits; empty
  // in lines of versions before it was recorded (checked by size only).
  std::string sha256;

  bool operator==(const ArchivedVideo&) const = default;
};

// One line of the archive; nothing for a damaged line or one of another form.
std::optional<ArchivedVideo> ReadArchiveLine(std::string_view line);
// The line of a video as the archive keeps it, with its newline.
std::string ArchiveLineText(const ArchivedVideo& video);
// A line that says when a listing of the whole profile ended (Unix seconds):
// {"wholePass": seconds}. Nothing for any other line.
std::optional<std::int64_t> ReadWholePassLine(std::string_view line);

// Whether `name` is one this program gives a video: a plain name in the
// user's folder ending ".MP4". None of the program's own files has one.
bool IsVideoFileName(const std::string& name);

// What an archive knows: every video by id, and which id each file name
// belongs to. No lock of its own: its owner guards it.
class ArchiveIndex {
 public:
  const ArchivedVideo* Find(const Text& id) const;
  // The id the archive gives a file name to; nullptr when it knows none.
  const Text* OwnerOf(const std::string& file) const;
  std::size_t size() const { return videos_.size(); }
  // Every video the archive knows, by id.
  const std::map<Text, ArchivedVideo>& Videos() const { return videos_; }
  // Knows the video from now on; the latest of an id wins. A video without
  // an id or with a name that is not a plain file name is not taken; nor is
  // one whose name is no video's (see IsVideoFileName), which Refused() keeps.
  void Learn(ArchivedVideo video);
  // The names of lines not taken because they name no video (the first 100).
  const std::vector<std::string>& Refused() const { return refused_; }
  // When the profile was last listed whole (the only listing that can tell
  // which videos are gone), in Unix seconds; none when never, as far as
  // the archive knows. The last recorded wins (the file is in the order
  // passes ended), so that a time once written by a clock set ahead gives way
  // to the next pass.
  std::optional<std::int64_t> LastWholePass() const { return lastWholePass_; }
  void NoteWholePass(std::int64_t at);

 private:
  static constexpr std::size_t kMostRefusedKept = 100;
  std::optional<std::int64_t> lastWholePass_;
  std::vector<std::string> refused_;
  std::map<Text, ArchivedVideo> videos_;
  std::map<std::string, Text> owners_;
};

// The archive's file: read once, then appended to by one owner (the archive
// writer's thread) and compacted when that is worth it.
class ArchiveFile {
 public:
  static constexpr const char* kFileName = ".vidlark-archive";
  // Lines longer than this, and anything past the first kMaxBytes, are not read.
  static constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;
  static constexpr std::uintmax_t kMaxBytes = 256ull * 1024 * 1024;

  // A file that nothing is read from or written to.
  ArchiveFile() = default;
  // Reads the archive of `folder` into `index`. A missing file is an empty
  // archive; a damaged or unknown line is skipped; the latest line of an id wins.
  ArchiveFile(const std::filesystem::path& folder, ArchiveIndex& index);

  // Appends the lines of the videos, and of a whole pass when there is one,
  // with one flush to the disk; the platform's error when they could not all
  // be made durable (a later append then begins on a line of its own).
  std::error_code Append(const std::vector<ArchivedVideo>& videos, std::optional<std::int64_t> wholePass = {});
  // Rewrites the file with one line per video of `index` (read from it), all
  // at once, when superseded or damaged lines make up most of it.
  void CompactIfWorthIt(const ArchiveIndex& index);

 private:
  std::filesystem::path path_;
  std::size_t lines_ = 0;  // lines in the file, read or appended
  bool endsWithNewline_ = true;
};

// What the archive of `folder` knows, read and nothing more (the catalogue).
ArchiveIndex ReadArchive(const std::filesystem::path& folder);

}  // namespace vidlark
