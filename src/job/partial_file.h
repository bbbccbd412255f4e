// The temporary file of one video's download, kept across its tries and,
// through a state file beside it, across runs: a transfer cut after N bytes
// goes on from N when the server can say that the file is still the same.
// Both files have short names of the program's own beside the final file
// (".vidlark-<16 hex>.part" and ".resume"), which may already be near the
// file system's length limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "job/content_hash.h"
#include "job/file_sink.h"
#include "job/resume_state.h"
#include "net/media_download.h"
#include "util/text.h"

namespace vidlark {

// A temporary file that an earlier run left for resuming, with its state.
struct LeftoverPart {
  std::filesystem::path part;
  std::filesystem::path state;
  ResumeState resume;
};

class PartialFile : public MediaSink {
 public:
  // During long transfers the file is flushed, and its state recorded, after
  // about this many bytes, so that a crash loses at most this much.
  static constexpr std::uint64_t kRecordEvery = std::uint64_t{8} << 20;
  // Bytes reach the file in pieces that end on multiples of this: fewer
  // writes than the network's pieces, and whole pages for the system's cache.
  static constexpr std::size_t kWriteBlock = std::size_t{256} << 10;

  // A new, empty temporary file in `folder` for the video (`videoId` empty:
  // never kept for a later run). Check Error().
  PartialFile(const std::filesystem::path& folder, Text videoId);
  // Takes over a leftover: its file cut to the bytes known to be on the disk.
  // One that does not hold them (shorter, unreadable) starts afresh.
  explicit PartialFile(const LeftoverPart& leftover);
  // Unless the file got its final name: kept, with its state flushed, when a
  // later run can resume it (a strong validator, a known length, bytes
  // held, no failed write); else removed with its state.
  ~PartialFile() override;
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // The platform's error code of the first failed write; 0 while none failed.
  int Error() const { return file_.Error(); }
  // Writes out the bytes still held back; before the file is read by its
  // path. False when a write failed (see Error()).
  bool Flush();
  const std::filesystem::path& path() const { return part_; }
  // Bytes of the file held, from its first (some perhaps not yet written out).
  std::uint64_t Held() const { return held_; }
  // The SHA-256 of the bytes held, a resumed file's earlier ones included.
  std::string Sha256Hex() const { return hash_.HexDigest(); }
  // What the next try asks for: the rest of the file, when it can be resumed.
  std::optional<MediaResume> Resume() const;

  bool StartAt(std::uint64_t offset, const MediaDownloadResult& answer) override;
  bool Write(const char* data, std::size_t size) override;

  // Gives the file `finalPath` as its name, its data on the disk first and
  // `modifiedAt` (Unix seconds) as its modification time; the state goes.
  std::error_code Finish(const std::filesystem::path& finalPath, std::optional<std::int64_t> modifiedAt);

 private:
  bool Resumable() const;
  // Flushes the file and records how much of it is on the disk.
  void RecordState();
  void RemoveState();

  Text videoId_;
  std::filesystem::path part_;
  std::filesystem::path state_;
  FileSink file_;
  std::vector<char> heldBack_;  // the last bytes held, up to a kWriteBlock boundary
  Sha256 hash_;                 // of the bytes held
  std::uint64_t held_ = 0;
  std::string validator_;
  std::optional<std::uint64_t> total_;
  std::uint64_t recorded_ = 0;  // bytes the state file says are on the disk
  bool stateWritten_ = false;
  bool finished_ = false;
};

// The leftovers of earlier runs in one folder, read when a job takes it (under
// its lock); each can be taken once, by the video it belongs to.
class LeftoverParts {
 public:
  // How long a leftover whose video no job reaches is kept.
  static constexpr std::chrono::hours kKeptFor{24 * 7};

  LeftoverParts() = default;
  // Sweeps `folder`: temporary files without a readable state, states older
  // than kKeptFor or without their file, and states of a form not ours go.
  explicit LeftoverParts(const std::filesystem::path& folder);

  std::optional<LeftoverPart> Take(const Text& videoId);

 private:
  std::mutex mutex_;
  std::map<Text, LeftoverPart> parts_;
};

}  // namespace vidlark
