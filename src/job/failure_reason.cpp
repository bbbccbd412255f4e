/*
 * Turns a FailureReason into the words the user reads. ReasonText switches on its kind and passes
 * the no-answer kinds to NoAnswerText, which adds the place after the words. The kinds that carry
 * a system error number get the platform's message from SystemErrorText. Byte counts of a size
 * check are grouped in threes by Grouped.
 */
#include "job/failure_reason.h"

#include <system_error>

#include "util/code_page.h"

namespace vidlark {
namespace {

Text Where(const NoAnswer& failure) { return failure.where.empty() ? Text() : " (" + failure.where + ")"; }

Text NoAnswerText(const NoAnswer& failure) {
  using Kind = NoAnswer::Kind;
  switch (failure.kind) {
    case Kind::None: return Text();
    case Kind::HostNotFound: return Local("找不到服务器") + Where(failure);
    case Kind::ProxyNotFound: return Local("找不到代理服务器") + Where(failure);
    case Kind::Refused: return Local("连接被拒绝") + Where(failure);
    case Kind::Unreachable: return Local("无法连接") + Where(failure);
    case Kind::ProxyFailed: return Local("代理服务器无法连接") + Where(failure);
    case Kind::TlsFailed: return Local("安全连接 (TLS) 失败") + Where(failure);
    case Kind::Certificate: return Local("服务器证书不可信") + Where(failure);
    case Kind::TimedOut: return Local("服务器无回应，已超时") + Where(failure);
    case Kind::Broken: return Local("连接中断") + Where(failure);
    case Kind::TooLarge: return Local("回答过大") + Where(failure);
    // Other leaves the switch for the detail line below, as does any value outside the listed
    // kinds.
    case Kind::Other: break;
  }
  // libcurl's own words, ASCII, where no word of ours fits.
  return Local("无回应：") + failure.detail;
}

}  // namespace

Text SystemErrorText(int error) {
  std::string words = std::system_category().message(error);
#ifdef _WIN32
  return words;  // the ANSI code page's own
#else
  // The system message is taken as UTF-8 here and converted with Utf8ToGbk.
  return Utf8ToGbk(words);
#endif
}

namespace {

// 65536 as "65,536".
std::string Grouped(std::uint64_t number) {
  // Commas go in from the right, so the positions still to be used do not move: "1234567" takes
  // one at 4, then at 1, giving "1,234,567"; three digits or fewer get none.
  std::string digits = std::to_string(number);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

}  // namespace

Text ReasonText(const FailureReason& reason) {
  using Kind = FailureReason::Kind;
  switch (reason.kind) {
    case Kind::None: return Text();
    case Kind::NoAnswer: return NoAnswerText(reason.noAnswer);
    case Kind::HttpStatus: return Local("服务器返回 HTTP ") + std::to_string(reason.status);
    case Kind::CutShort:
      // An expected size of 0 means none was announced, so only the count received is shown.
      if (reason.expected == 0) return Local("下载中断：收到 ") + std::to_string(reason.received) + Local(" 字节");
      return Local("下载中断：收到 ") + std::to_string(reason.received) + " / " + std::to_string(reason.expected) +
             Local(" 字节");
    case Kind::EmptyFile: return Local("不是视频：服务器返回了空文件");
    case Kind::NoMediaUrl: return Local("列表中没有视频地址");
    case Kind::NoPublishTime: return Local("分享页上没有发布时间");
    case Kind::WriteFailed: return Local("无法写入文件：") + SystemErrorText(reason.systemError);
    case Kind::NameTaken: return Local("文件名已被另一个视频占用");
    case Kind::NotAList: {
      // What answered: an error status, its content type, or neither.
      Text what;
      // A status of 0 or any 2xx is left out: 200 with "text/html" gives "(text/html)", 404 with
      // it gives "(HTTP 404, text/html)", and neither gives the no-type words.
      if (reason.status != 0 && (reason.status < 200 || reason.status > 299))
        what = "HTTP " + std::to_string(reason.status);
      if (!reason.contentType.empty()) what += (what.empty() ? "" : ", ") + reason.contentType;
      if (what.empty()) what = Local("无类型");
      return Local("服务器返回的不是视频列表 (") + what + ")";
    }
    case Kind::EmptyList: return Local("服务器返回了空的回答");
    case Kind::TooManyPages: return Local("视频列表没有尽头，已停止翻页");
    // Only the platform's words, with no words of ours before them.
    case Kind::FolderNotWritable: return SystemErrorText(reason.systemError);
    case Kind::ArchiveNotWritten: return Local("无法写入存档：") + SystemErrorText(reason.systemError);
    case Kind::FileMissing: return Local("文件不在");
    case Kind::SizeDiffers:
      return Local("大小不符：收到 ") + Grouped(reason.received) + Local(" / 应为 ") + Grouped(reason.expected) +
             Local(" 字节");
    case Kind::ContentChanged: return Local("内容已改变");
    case Kind::NoDigest: return Local("没有记录内容校验值：只核对了大小");
  }
  // Every listed kind returns inside the switch, so only a value outside them gets here.
  return Text();
}

}  // namespace vidlark
