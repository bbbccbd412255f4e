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
};

// One line of the archive; nothing for a damaged line or one of another form.
std::optional<ArchivedVideo> ReadArchiveLine(std::string_view line);

class UserArchive {
 public:
  static constexpr const char* kFileName = ".vidlark-archive";
  // Lines longer than this, and anything past the first kMaxBytes, are not read.
  static constexpr std::size_t kMaxLineBytes = std::size_t{64} * 1024;
  static constexpr std::uintmax_t kMaxBytes = 256ull * 1024 * 1024;

  // An archive that nothing is read into or written to.
  UserArchive() = default;
  // Reads the archive of `folder`. A missing file is an empty archive; a
  // damaged or unknown line is skipped; the latest line of an id wins.
  explicit UserArchive(const std::filesystem::path& folder);

  const ArchivedVideo* Find(const Text& id) const;
  // The id the archive gives a file name to; nullptr when it knows none.
  const Text* OwnerOf(const std::string& file) const;
  std::size_t size() const { return videos_.size(); }
  // Every video the archive knows, by id.
  const std::map<Text, ArchivedVideo>& Videos() const { return videos_; }

  // Appends the video's line and flushes it to the disk; the archive knows it
  // at once, for the rest of the job, even when the line could not be written
  // (false; a later run then learns the video again).
  bool Record(const ArchivedVideo& video);
  // The two halves of Record, for a writer that batches: the archive knows
  // the video from now on; and the lines of many videos appended with one
  // flush to the disk (false when they could not be). Learn touches only what
  // the archive knows, Append only the file, so that one thread may learn
  // while another appends.
  void Learn(ArchivedVideo video);
  bool Append(const std::vector<ArchivedVideo>& videos);
  // Rewrites the file with one line per video, all at once, when superseded
  // or damaged lines make up most of it.
  void CompactIfWorthIt();

 private:
  std::filesystem::path path_;
  std::map<Text, ArchivedVideo> videos_;
  std::map<std::string, Text> owners_;
  std::size_t lines_ = 0;  // lines in the file, read or appended
  bool endsWithNewline_ = true;
};

}  // namespace vidlark
