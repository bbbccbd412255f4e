// A file written through a stream, with what a plain ofstream cannot give: the
// error of a failed write (a full disk is told apart), and a flush to the disk,
// so that a file given its final name survives a power cut whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string_view>
#include <system_error>

namespace vidlark {

class FileSink : public std::streambuf {
 public:
  enum class Open {
    Replace,   // created, or emptied
    Continue,  // an existing file kept as it is, written from its end
  };
  explicit FileSink(const std::filesystem::path& path, Open open = Open::Replace);
  ~FileSink() override;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  bool IsOpen() const;
  // 0 while every operation went well; else the platform's error code of the
  // first that did not.
  int Error() const { return error_; }
  // The file's data and size on the disk; false on failure.
  bool SyncToDisk();
  // Cuts the file to `size` bytes (or extends it with zeros) and writes on from there.
  bool TruncateTo(std::uint64_t size);
  // The file's size now; nothing when it cannot be told.
  std::optional<std::uint64_t> Size() const;
  bool Close();

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override;
  int_type overflow(int_type c) override;

 private:
  bool Fail(int error);
#ifdef _WIN32
  void* handle_;
#else
  int fd_ = -1;
#endif
  int error_ = 0;
};

// Appends `bytes` to the file (created when missing) and flushes it to the
// disk; the platform's error when that failed (some of the bytes may be there).
std::error_code AppendAndSync(const std::filesystem::path& path, std::string_view bytes);

// Replaces the file's content with `bytes` all at once: written beside it,
// flushed, renamed over it, the folder flushed. A crash leaves the old or the new.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Whether an error of FileSink means the disk (or the user's quota) is full.
bool IsOutOfSpace(int error);

// Flushes a folder's entries to the disk (a rename into it, say), where the
// platform allows; the platform's error when it could not.
std::error_code SyncFolder(const std::filesystem::path& folder);

// Sets a file's modification time to a Unix time in seconds; false on failure
// and for times before 1970 or centuries ahead, which are left alone.
bool SetModificationTime(const std::filesystem::path& path, std::int64_t unixSeconds);

// Makes FileSink writes fail with `error` once all of them together have
// written `afterBytes` from now on, as a disk that fills up would; nullopt
// ends it. For tests.
struct WriteFault {
  int error;
  std::uint64_t afterBytes;
};
void SetWriteFaultForTesting(std::optional<WriteFault> fault);

}  // namespace vidlark
