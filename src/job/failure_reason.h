// Why a video was not saved, or why a job ended before its list did, as a
// value that travels in the video's record and the job's summary. Words for it
// exist only at the edge: ReasonText gives them.
#pragma once

#include <cstdint>
#include <string>

#include "net/no_answer.h"
#include "util/text.h"

namespace vidlark {

struct FailureReason {
  enum class Kind {
    None,
    NoAnswer,           // `noAnswer` tells why
    HttpStatus,         // the server answered `status`, which is no success
    CutShort,           // the body broke off after `received` of `expected` bytes (0: not announced)
    EmptyFile,          // the answer was empty: no video
    NoMediaUrl,         // the list item carries no media URL
    NoPublishTime,      // the share page gave no publish time
    WriteFailed,        // the file could not be written: `systemError`
    NameTaken,          // another video's file holds the name, with the id too
    NotAList,           // a list page that is not the service's list: `status` and `contentType`
    EmptyList,          // a list page answered 2xx with an empty body
    TooManyPages,       // the list never said it had ended
    FolderNotWritable,  // the user's folder cannot be written: `systemError`
    ArchiveNotWritten,  // the archive's lines could not be made durable: `systemError`
    // What a check of the archive found.
    FileMissing,     // the archived video's file is not there
    SizeDiffers,     // the file holds `received` bytes, the archive says `expected`
    ContentChanged,  // the file's digest is not the one recorded
    NoDigest,        // a line from before digests were kept: checked by its size only
  };
  Kind kind = Kind::None;
  NoAnswer noAnswer;
  std::int32_t status = 0;
  std::uint64_t received = 0;
  std::uint64_t expected = 0;
  int systemError = 0;
  std::string contentType;  // as the server sent it, ASCII

  explicit operator bool() const { return kind != Kind::None; }

  // With the platform's error number, when the platform said why.
  static FailureReason Of(Kind kind, int systemError = 0) {
    FailureReason reason;
    reason.kind = kind;
    reason.systemError = systemError;
    return reason;
  }
};

// The reason in words: "连接被拒绝 (127.0.0.1:1)", "服务器返回 HTTP 404",
// "下载中断：收到 6291456 / 8388608 字节", ...; empty for no reason.
Text ReasonText(const FailureReason& reason);

// The platform's own words for a system error code (errno, or GetLastError on Windows).
Text SystemErrorText(int error);

}  // namespace vidlark
