/*
 * Writes files straight through the platform's file calls. FileSink is a stream buffer on one
 * descriptor or handle: it keeps the first error, writes nothing after it, and reports it from
 * Close. ReplaceFileAtomically writes a ".new" sibling, syncs it and renames it over the path, and
 * AppendAndSync appends and syncs in one open. A test fault, once set, gives all FileSinks one
 * shared byte budget, after which their writes fail with a chosen error as on a full disk.
 */
#include "job/file_sink.h"

#include <chrono>
#include <mutex>
#include <ostream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vidlark {
namespace {

// A disk that fills up: the bytes every FileSink wrote since the fault was set count.
std::mutex faultMutex;
// Guarded by faultMutex; the bytes count across every FileSink and thread since the fault was last
// set.
std::optional<WriteFault> writeFault;
std::uint64_t writtenUnderFault = 0;

// How much of `size` bytes may be written now, or the error to fail with.
std::optional<int> TakeRoom(std::size_t& size) {
  std::lock_guard lock(faultMutex);
  if (!writeFault) return std::nullopt;
  // With afterBytes 100 and 90 already written, a request of 50 shrinks to 10 and the count
  // reaches 100; the caller writes those 10, and its next call gets the error.
  if (writtenUnderFault >= writeFault->afterBytes) return writeFault->error;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, writeFault->afterBytes - writtenUnderFault));
  writtenUnderFault += size;
  return std::nullopt;
}

}  // namespace

void SetWriteFaultForTesting(std::optional<WriteFault> fault) {
  std::lock_guard lock(faultMutex);
  writeFault = fault;
  // The count starts again from zero with each fault, and nullopt turns the fault off.
  writtenUnderFault = 0;
}

bool FileSink::Fail(int error) {
  // Returns false so that callers can write `return Fail(...)` or `ok || Fail(...)`.
  if (error_ == 0) error_ = error;
  return false;
}

FileSink::int_type FileSink::overflow(int_type c) {
  // An eof argument carries no byte to write; not_eof reports success without writing.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  // The single byte goes through xsputn, so it meets the same fault budget and error record.
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

bool IsOutOfSpace(int error) {
#ifdef _WIN32
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
#else
  // A user's exhausted quota counts as a full disk too.
  return error == ENOSPC || error == EDQUOT;
#endif
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    FileSink file(temporary);
    std::ostream out(&file);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A short write sets the stream's bad state; the sync comes before the rename so the new bytes
    // are on disk before the name points to them. On any failure the original file is left as it
    // was.
    if (!out || !file.SyncToDisk() || !file.Close()) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  // The folder is synced so that the rename itself lasts; its error does not change the result.
  SyncFolder(path.parent_path());
  return true;
}

bool SetModificationTime(const std::filesystem::path& path, std::int64_t unixSeconds) {
  // A time from the network may be anything (milliseconds read as seconds,
  // say); the file clock counts nanoseconds and holds a few centuries only.
  constexpr std::int64_t kLatest = 8'000'000'000;  // in the year 2223
  if (unixSeconds < 0 || unixSeconds > kLatest) return false;
  std::error_code error;
  auto time = std::chrono::file_clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{unixSeconds}});
  std::filesystem::last_write_time(path, time, error);
  return !error;
}

#ifndef _WIN32

FileSink::FileSink(const std::filesystem::path& path, Open open) {
  // Replace creates or empties the file; Continue opens only a file that is there, so a missing
  // one fails with errno.
  fd_ = ::open(path.c_str(), open == Open::Replace ? O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC : O_WRONLY | O_CLOEXEC,
               0644);
  if (fd_ < 0) Fail(errno);
  // Continue writes after the existing bytes; a failed seek is recorded while the descriptor stays
  // open.
  if (fd_ >= 0 && open == Open::Continue && ::lseek(fd_, 0, SEEK_END) < 0) Fail(errno);
}

bool FileSink::TruncateTo(std::uint64_t size) {
  if (fd_ < 0 || error_ != 0) return false;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(errno);
  // The position moves to the new end, so the next write continues there instead of leaving a gap.
  return ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) >= 0 || Fail(errno);
}

std::optional<std::uint64_t> FileSink::Size() const {
  struct stat status {};
  // Taken from the open descriptor, so it counts what this sink has written; nothing once closed.
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

FileSink::~FileSink() { Close(); }

bool FileSink::IsOpen() const { return fd_ >= 0; }

std::streamsize FileSink::xsputn(const char* data, std::streamsize count) {
  // Once an error is kept, nothing more is written: the caller sees a short count of 0.
  if (fd_ < 0 || error_ != 0) return 0;
  std::streamsize done = 0;
  while (done < count) {
    auto size = static_cast<std::size_t>(count - done);
    if (std::optional<int> full = TakeRoom(size)) {
      Fail(*full);
      return done;
    }
    ssize_t wrote = ::write(fd_, data + done, size);
    if (wrote < 0) {
      // A write cut off by a signal is simply tried again.
      if (errno == EINTR) continue;
      Fail(errno);
      return done;
    }
    done += wrote;
  }
  return done;
}

bool FileSink::SyncToDisk() {
  if (fd_ < 0) return false;
  return ::fsync(fd_) == 0 || Fail(errno);
}

bool FileSink::Close() {
  // A second Close only reports the kept error; the descriptor is marked closed first, so the
  // destructor never closes it twice.
  if (fd_ < 0) return error_ == 0;
  int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) Fail(errno);
  return error_ == 0;
}

std::error_code AppendAndSync(const std::filesystem::path& path, std::string_view bytes) {
  auto failed = [] { return std::error_code(errno, std::system_category()); };
  // O_APPEND puts every write at the end, and O_CREAT makes the file when it is not there.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return failed();
  std::error_code error;
  for (size_t done = 0; !error && done < bytes.size();) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      // A write of 0 bytes becomes io_error, so the loop cannot spin without progress.
      error = wrote < 0 ? failed() : std::make_error_code(std::errc::io_error);
    } else {
      done += static_cast<size_t>(wrote);
    }
  }
  if (!error && ::fsync(fd) != 0) error = failed();
  // A close error is reported only when nothing before it failed.
  if (::close(fd) != 0 && !error) error = failed();
  return error;
}

std::error_code SyncFolder(const std::filesystem::path& folder) {
  // The folder is opened read-only only so that fsync can flush its entries.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::error_code(errno, std::system_category());
  std::error_code error;
  if (::fsync(fd) != 0) error = std::error_code(errno, std::system_category());
  ::close(fd);
  return error;
}

#else  // Windows: not built here; the same through the platform's file API.

// Share mode 0 keeps every other opener out while the sink holds the file; Continue needs the file
// to exist already.
FileSink::FileSink(const std::filesystem::path& path, Open open)
    : handle_(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                            open == Open::Replace ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) Fail(static_cast<int>(::GetLastError()));
  LARGE_INTEGER zero{};
  if (handle_ != INVALID_HANDLE_VALUE && open == Open::Continue &&
      !::SetFilePointerEx(handle_, zero, nullptr, FILE_END))
    Fail(static_cast<int>(::GetLastError()));
}

bool FileSink::TruncateTo(std::uint64_t size) {
  if (handle_ == INVALID_HANDLE_VALUE || error_ != 0) return false;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts the file at the pointer, which stays there for the next write.
  if (!::SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle_))
    return Fail(static_cast<int>(::GetLastError()));
  return true;
}

std::optional<std::uint64_t> FileSink::Size() const {
  LARGE_INTEGER size{};
  if (handle_ == INVALID_HANDLE_VALUE || !::GetFileSizeEx(handle_, &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileSink::~FileSink() { Close(); }

bool FileSink::IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

std::streamsize FileSink::xsputn(const char* data, std::streamsize count) {
  if (handle_ == INVALID_HANDLE_VALUE || error_ != 0) return 0;
  std::streamsize done = 0;
  while (done < count) {
    // Each piece is held to 1 GiB, since WriteFile takes a 32-bit count.
    auto room = static_cast<std::size_t>(std::min<std::streamsize>(count - done, 1 << 30));
    if (std::optional<int> full = TakeRoom(room)) {
      Fail(*full);
      return done;
    }
    auto size = static_cast<DWORD>(room);
    DWORD wrote = 0;
    if (!::WriteFile(handle_, data + done, size, &wrote, nullptr)) {
      Fail(static_cast<int>(::GetLastError()));
      return done;
    }
    done += wrote;
  }
  return done;
}

bool FileSink::SyncToDisk() {
  if (handle_ == INVALID_HANDLE_VALUE) return false;
  return ::FlushFileBuffers(handle_) || Fail(static_cast<int>(::GetLastError()));
}

bool FileSink::Close() {
  if (handle_ == INVALID_HANDLE_VALUE) return error_ == 0;
  if (!::CloseHandle(handle_)) Fail(static_cast<int>(::GetLastError()));
  handle_ = INVALID_HANDLE_VALUE;
  return error_ == 0;
}

std::error_code AppendAndSync(const std::filesystem::path& path, std::string_view bytes) {
  auto failed = [] { return std::error_code(static_cast<int>(::GetLastError()), std::system_category()); };
  // FILE_APPEND_DATA puts the write at the end, FILE_SHARE_READ lets readers open the file
  // meanwhile, and OPEN_ALWAYS creates it.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed();
  DWORD wrote = 0;
  std::error_code error;
  if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr)) {
    error = failed();
  } else if (wrote != bytes.size()) {
    error = std::make_error_code(std::errc::io_error);
  } else if (!::FlushFileBuffers(file)) {
    error = failed();
  }
  if (!::CloseHandle(file) && !error) error = failed();
  return error;
}

// NTFS writes a rename through its journal; a folder cannot be flushed as a
// file can.
std::error_code SyncFolder(const std::filesystem::path&) { return {}; }

#endif

}  // namespace vidlark
