// A media transfer cut mid-body goes on where it broke off only when the
// server can say the file is the same one; whatever the server does, the
// saved bytes are exactly one file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "job/content_hash.h"
#include "job/partial_file.h"
#include "job/retry_policy.h"
#include "job/video_file.h"
#include "support/raw_http_server.h"
#include "support/temp_folder.h"

namespace vidlark::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The header name is matched case-sensitively, followed by a colon, and the value starts at its
// first non-space character; a missing header gives an empty string.
std::string Header(const RawRequest& request, const std::string& name) {
  for (const std::string& line : request.headers) {
    if (line.size() > name.size() && line.compare(0, name.size() + 1, name + ":") == 0) {
      return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
  }
  return {};
}

std::string Bytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  // Each byte depends on its position, so a body that starts at the wrong offset, or repeats a
  // range, does not match the file.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// Header lines and the first `cut` bytes of `body`, announced whole; the connection closes after.
std::string CutAnswer(int status, const std::string& body, std::size_t cut, const std::string& headers) {
  // Content-Length announces the whole body, but only `cut` bytes follow, so the client sees the
  // connection close early.
  return "HTTP/1.1 " + std::to_string(status) + " Answer\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         headers + "\r\n" + body.substr(0, cut);
}

std::string Partial(const std::string& file, std::size_t from, const std::string& headers, std::size_t total = 0) {
  if (total == 0) total = file.size();
  // The body runs from `from` to the last byte, and Content-Range names that range; a `total`
  // other than the file's size lets a 206 claim a different full length.
  return RawHttpServer::Response(206, file.substr(from),
                                 headers + "Content-Range: bytes " + std::to_string(from) + "-" +
                                     std::to_string(file.size() - 1) + "/" + std::to_string(total) + "\r\n");
}

std::string Sha256Of(const std::string& bytes) {
  Sha256 hash;
  hash.Update(bytes.data(), bytes.size());
  return hash.HexDigest();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The video's download as the job runs it: one partial file across the tries.
SaveResult SaveWithTries(const std::string& url, const fs::path& target) {
  // One partial file named for video "7001" lives across all the tries, as it does in a job.
  RunControl control;
  PartialFile partial(target.parent_path(), "7001");
  SaveResult saved;
  // The piece test expects eleven requests with only three waits listed here, so a try that made
  // progress must go on without using up a wait.
  TryWithRetries({1ms, 1ms, 1ms}, control, [&] {
    saved = SaveMediaFile(url, partial, target, {}, control);
    return NextTry{saved.worthAnotherTry, saved.madeProgress};
  });
  return saved;
}

TEST(Resume, GoesOnOnlyWhereTheServerVouchesForTheSameFile) {
  const std::string file = Bytes(100000, 'a');
  const std::string changed = Bytes(120000, 'z');
  const std::string etag = "ETag: \"e1\"\r\n";
  // Last-Modified is two seconds before Date; the case below with equal times must start over
  // instead.
  const std::string lastModified =
      "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:39 GMT\r\n";
  const std::string rest = "bytes=40000-";
  struct Case {
    const char* name;
    std::string firstHeaders;  // of the first answer, cut after 40000 bytes
    std::function<std::string(const RawRequest&)> later;
    std::string saved;
    // Per request: "Range|If-Range" as sent ("|" with neither).
    std::vector<std::string> sent;
  };
  // Each case's first answer is cut after 40000 bytes; the later answers decide whether the client
  // resumes with Range and If-Range or starts over with neither.
  const Case cases[] = {
      {"honours Range with a strong ETag",
       etag,
       [&](const RawRequest&) { return Partial(file, 40000, etag); },
       file,
       {"|", rest + "|\"e1\""}},
      {"only Last-Modified, a second and more before Date",
       lastModified,
       [&](const RawRequest&) { return Partial(file, 40000, lastModified); },
       file,
       {"|", rest + "|Sun, 06 Nov 1994 08:49:37 GMT"}},
      {"ignores Range: the whole file again",
       etag,
       [&](const RawRequest&) { return RawHttpServer::Response(200, file, etag); },
       file,
       {"|", rest + "|\"e1\""}},
      {"the file changed: 200 with the new one",
       etag,
       [&](const RawRequest&) { return RawHttpServer::Response(200, changed, "ETag: \"e2\"\r\n"); },
       changed,
       {"|", rest + "|\"e1\""}},
      {"only a weak ETag: starts over",
       "ETag: W/\"e1\"\r\n",
       [&](const RawRequest&) { return RawHttpServer::Response(200, file); },
       file,
       {"|", "|"}},
      {"Last-Modified within the second of Date: starts over",
       "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nDate: Sun, 06 Nov 1994 08:49:37 GMT\r\n",
       [&](const RawRequest&) { return RawHttpServer::Response(200, file); },
       file,
       {"|", "|"}},
      {"answers 416: starts over without Range",
       etag,
       [&](const RawRequest& request) {
         // Any request with a Range gets 416, so the client's third request must carry no Range
         // and fetch the whole file.
         return Header(request, "Range").empty()
                    ? RawHttpServer::Response(200, file, etag)
                    : RawHttpServer::Response(416, "", "Content-Range: bytes */100000\r\n");
       },
       file,
       {"|", rest + "|\"e1\"", "|"}},
      {"a 206 that starts elsewhere: starts over",
       etag,
       [&](const RawRequest& request) {
         // A 206 that begins at 30000 instead of 40000 does not continue what is held, so the
         // client must drop it and ask for everything.
         return Header(request, "Range").empty() ? RawHttpServer::Response(200, file, etag)
                                                 : Partial(file, 30000, etag);
       },
       file,
       {"|", rest + "|\"e1\"", "|"}},
      {"a 206 of another length: starts over",
       etag,
       [&](const RawRequest& request) {
         // A 206 whose Content-Range claims 120000 bytes in all does not match the 100000 already
         // announced, so the client starts over.
         return Header(request, "Range").empty() ? RawHttpServer::Response(200, file, etag)
                                                 : Partial(file, 40000, etag, 120000);
       },
       file,
       {"|", rest + "|\"e1\"", "|"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts answers so that only the first request gets the cut answer and every later one goes
    // to the case's handler.
    int answered = 0;
    RawHttpServer server([&](const RawRequest& request) {
      return answered++ == 0 ? CutAnswer(200, file, 40000, c.firstHeaders) : c.later(request);
    });
    // Closing after every answer makes the cut body end the transfer instead of leaving the client
    // waiting.
    server.SetCloseAfter([](const RawRequest&) { return true; });
    TempFolder folder;
    fs::path target = folder.path() / "v.MP4";
    SaveResult saved = SaveWithTries(server.base() + "/v.mp4", target);
    EXPECT_EQ(saved.outcome, SaveOutcome::Saved);
    // Comparing with == keeps a failure from printing 100000 bytes.
    EXPECT_TRUE(ReadFile(target) == c.saved) << "the saved bytes are exactly one file's";
    EXPECT_EQ(saved.sha256, Sha256Of(c.saved)) << "the digest is the whole file's, however it arrived";
    std::vector<std::string> sent;
    for (const RawRequest& request : server.requests()) {
      sent.push_back(Header(request, "Range") + "|" + Header(request, "If-Range"));
    }
    EXPECT_EQ(sent, c.sent);
    // Only the saved file may remain; no .part or .resume file may be left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "nothing but the file is left";
  }
}

// A link that breaks every answer after a piece: each try that brings more is
// free, so a file of many pieces is saved, every byte fetched once.
TEST(Resume, AFileThatOnlyEverArrivesInPiecesIsSaved) {
  // One MiB in 100 KiB pieces is ten full pieces and one of 24576 bytes, which gives the eleven
  // requests checked below.
  const std::string file = Bytes(1 << 20, 'q');
  const std::size_t piece = 100 * 1024;
  std::size_t sentBytes = 0;
  RawHttpServer server([&](const RawRequest& request) {
    std::string range = Header(request, "Range");
    // A Range of "bytes=N-" gives "N-" after its first six characters, and stoul stops at the '-'.
    std::size_t from = range.empty() ? 0 : std::stoul(range.substr(6));
    std::string headers = "ETag: \"whole\"\r\n";
    std::string answer = from == 0 ? CutAnswer(200, file, piece, headers) : [&] {
      std::string whole = Partial(file, from, headers);
      // The substring takes the whole 206 answer, drops its body and keeps at most one piece of
      // it, while Content-Length still announces the rest.
      return whole.substr(0, whole.size() - (file.size() - from) + std::min(piece, file.size() - from));
    }();
    // Totals the bytes actually sent, so the check below shows that no byte was sent twice.
    sentBytes += std::min(piece, file.size() - from);
    return answer;
  });
  server.SetCloseAfter([](const RawRequest&) { return true; });
  TempFolder folder;
  fs::path target = folder.path() / "v.MP4";
  SaveResult saved = SaveWithTries(server.base() + "/v.mp4", target);
  EXPECT_EQ(saved.outcome, SaveOutcome::Saved);
  EXPECT_TRUE(ReadFile(target) == file);
  EXPECT_EQ(saved.sha256, Sha256Of(file));
  EXPECT_EQ(server.requests().size(), 11u);
  EXPECT_EQ(sentBytes, file.size());
}

// What a later run needs is beside the temporary file once a long transfer
// has flushed; a leftover is taken by its video only, and swept when its
// state cannot be read or is old.
TEST(Resume, LeftoversAreKeptForTheirVideoAndSweptOtherwise) {
  TempFolder folder;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder.path() / name, std::ios::binary) << text;
  };
  // The state says 100 bytes in all with 40 on disk, though the .part file written next holds 60.
  ResumeState state{"7001", "\"e1\"", 100, 40};
  write(".vidlark-00000000000000a1.part", std::string(60, 'x'));
  write(".vidlark-00000000000000a1.resume", ResumeStateText(state));
  // The rest are each swept: a .part with no state, a state that does not parse, a state with no
  // .part file, a pair older than kKeptFor, and an unfinished ".resume.new".
  write(".vidlark-00000000000000b2.part", "no state");
  write(".vidlark-00000000000000c3.part", "state unreadable");
  write(".vidlark-00000000000000c3.resume", "{\"id\":");
  write(".vidlark-00000000000000d4.resume", ResumeStateText(ResumeState{"7002", "\"e\"", 9, 3}));  // no file
  write(".vidlark-00000000000000e5.part", "old");
  write(".vidlark-00000000000000e5.resume", ResumeStateText(ResumeState{"7003", "\"e\"", 9, 3}));
  fs::last_write_time(folder.path() / ".vidlark-00000000000000e5.resume",
                      fs::file_time_type::clock::now() - LeftoverParts::kKeptFor - 1h);
  // A name that does not start with ".vidlark-" is left alone.
  write("notes.vidlark-00000000000000f6.part", "not ours");
  write(".vidlark-00000000000000a1.resume.new", "{\"id\":\"70");  // a replacement the run did not finish

  // Constructing LeftoverParts is what sweeps the folder, so the listing right after it shows only
  // what was kept.
  LeftoverParts leftovers(folder.path());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".vidlark-00000000000000a1.part", ".vidlark-00000000000000a1.resume",
                                             "notes.vidlark-00000000000000f6.part"}));
  // Video "7003"'s old pair was swept, so nothing is left for it to take.
  EXPECT_FALSE(leftovers.Take("7003"));
  std::optional<LeftoverPart> taken = leftovers.Take("7001");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->resume, state);
  EXPECT_FALSE(leftovers.Take("7001")) << "taken once";
  {
    PartialFile partial(*taken);
    // The 60-byte file is cut to the 40 bytes the state records, and those 40 are hashed, so the
    // final digest covers bytes from the earlier run too.
    EXPECT_EQ(partial.Held(), 40u) << "cut to what the state says is on the disk";
    EXPECT_EQ(partial.Sha256Hex(), Sha256Of(std::string(40, 'x'))) << "what an earlier run fetched is hashed too";
    std::optional<MediaResume> resume = partial.Resume();
    ASSERT_TRUE(resume);
    EXPECT_EQ(resume->offset, 40u);
    EXPECT_EQ(resume->validator, "\"e1\"");
    EXPECT_EQ(fs::file_size(taken->part), 40u);
  }
}

// Bytes reach the file in whole blocks, the last ones held back: whatever the
// network's pieces, a cut keeps exactly the bytes held (state and file agree),
// a resume from an odd offset goes on from there, and the finished file is
// whole, with its digest and the time it was given.
TEST(Resume, BytesHeldBackReachTheFileBeforeItIsKeptOrNamed) {
  TempFolder folder;
  // Three whole write blocks plus 4321 bytes, filled with a position-dependent pattern.
  std::string bytes(PartialFile::kWriteBlock * 3 + 4321, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
  MediaDownloadResult answer;
  answer.status = 200;
  answer.validator = "\"v1\"";
  answer.total = bytes.size();
  // The cut falls 777 bytes into the second block, and the writes come in 1000-byte pieces, so the
  // cut lands neither on a block nor on a piece boundary.
  const std::size_t cutAt = PartialFile::kWriteBlock + 777;
  {
    PartialFile partial(folder.path(), "7001");
    ASSERT_TRUE(partial.StartAt(0, answer));
    for (std::size_t at = 0; at < cutAt; at += 1000) {
      ASSERT_TRUE(partial.Write(bytes.data() + at, std::min<std::size_t>(1000, cutAt - at)));
    }
  }  // cut: kept for a later run
  LeftoverParts leftovers(folder.path());
  std::optional<LeftoverPart> taken = leftovers.Take("7001");
  ASSERT_TRUE(taken);
  // The state records exactly the bytes written, including those still held back from a whole
  // block when the PartialFile was destroyed.
  EXPECT_EQ(taken->resume.onDisk, cutAt);
  EXPECT_EQ(ReadFile(taken->part), bytes.substr(0, cutAt));
  PartialFile partial(*taken);
  ASSERT_EQ(partial.Held(), cutAt);
  answer.status = 206;
  ASSERT_TRUE(partial.StartAt(cutAt, answer));
  // Resuming from the odd offset in pieces of 65539 bytes must still produce the same file.
  for (std::size_t at = cutAt; at < bytes.size(); at += 65536 + 3) {
    ASSERT_TRUE(partial.Write(bytes.data() + at, std::min<std::size_t>(65536 + 3, bytes.size() - at)));
  }
  const fs::path saved = folder.path() / "video.MP4";
  // Finish is expected to return a false value here, and the file then holds every byte.
  ASSERT_FALSE(partial.Finish(saved, 1700000000));
  EXPECT_EQ(ReadFile(saved), bytes);
  EXPECT_EQ(partial.Sha256Hex(), Sha256Of(bytes));
  // The file's time must equal the one given to Finish, so the time was set after the last write.
  EXPECT_EQ(fs::last_write_time(saved),
            fs::file_time_type::clock::from_sys(std::chrono::sys_seconds{std::chrono::seconds{1700000000}}))
      << "the time is given after the last bytes are written";
}

TEST(ContentHash, IsSha256InLowercaseHex) {
  // The standard SHA-256 digests of the empty string and of "abc", in lowercase hex.
  EXPECT_EQ(Sha256Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Sha256 running;
  running.Update("ab", 2);
  EXPECT_EQ(running.HexDigest(), Sha256Of("ab"));
  running.Update("c", 1);
  // Taking a digest part-way leaves the hash running, so later Update calls still add to it.
  EXPECT_EQ(running.HexDigest(), Sha256Of("abc")) << "a digest along the way does not end the hash";
  // Only 64 lowercase hex characters pass: the empty string, uppercase, 63 characters and a path
  // are each refused.
  for (const char* text : {"", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                           "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015a", "../x"}) {
    EXPECT_FALSE(IsSha256Hex(text)) << text;
  }
}

TEST(Resume, StatesThatAreNotOursAreNotRead) {
  ResumeState state{"7001", "\"e1\"", 100, 40};
  // Text written by ResumeStateText must read back as the same state.
  EXPECT_EQ(ReadResumeState(ResumeStateText(state)), state);
  // Refused: empty text, an object with no fields, an array, more on disk than the total, an empty
  // id or validator, a validator with CR LF, and a total that is fractional, negative or too
  // large.
  for (const std::string& text : {std::string(""), std::string("{}"), std::string("[1]"),
                                  std::string(R"({"id":"7001","validator":"\"e1\"","total":100,"onDisk":101})"),
                                  std::string(R"({"id":"","validator":"\"e1\"","total":100,"onDisk":1})"),
                                  std::string(R"({"id":"7","validator":"","total":100,"onDisk":1})"),
                                  std::string(R"({"id":"7","validator":"a\r\nX-Evil: 1","total":100,"onDisk":1})"),
                                  std::string(R"({"id":"7","validator":"\"e\"","total":1.5,"onDisk":1})"),
                                  std::string(R"({"id":"7","validator":"\"e\"","total":-1,"onDisk":0})"),
                                  std::string(R"({"id":"7","validator":"\"e\"","total":1e300,"onDisk":0})")}) {
    EXPECT_FALSE(ReadResumeState(text)) << text;
  }
}

// The id decides whose bytes a kept file holds: only an id of the service's
// form is read, so that what is read is what is written again.
TEST(Resume, OnlyServiceIdsAreRead) {
  auto stateWithId = [](const std::string& idJson) {
    return R"({"id":)" + idJson + R"(,"validator":"\"e1\"","total":100,"onDisk":40})";
  };
  // A 19-digit id in a JSON string is read, and writing it again reads back the same.
  const std::optional<ResumeState> kept = ReadResumeState(stateWithId(R"("6504129871234567890")"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->videoId, "6504129871234567890");
  EXPECT_EQ(ReadResumeState(ResumeStateText(*kept)), kept);
  // Refused: an empty id, NUL, newline or non-ASCII inside, a leading space, a minus sign, 21 or
  // 5000 digits, and an id given as a bare number.
  for (const std::string& id : {std::string(R"("")"), std::string(R"("70\u00001")"), std::string(R"("70\n1")"),
                                std::string(R"("70\u20ac1")"), std::string(R"("7\u00e9")"), std::string(R"(" 701")"),
                                std::string(R"("-701")"), std::string(R"("123456789012345678901")"),
                                std::string("\"") + std::string(5000, '7') + "\"", std::string("7001")}) {
    EXPECT_FALSE(ReadResumeState(stateWithId(id))) << id;
  }
}

TEST(Resume, KeptFuzzInputIsRefused) {
  // VIDLARK_FUZZ_CORPUS names the folder the kept fuzz inputs are read from.
  std::ifstream in(std::string(VIDLARK_FUZZ_CORPUS) + "/resume_state/roundtrip-id-with-nul", std::ios::binary);
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<ResumeState> state = ReadResumeState(text);
  // If the text were read, it would at least have to round-trip; the check below still requires it
  // to be refused.
  if (state) {
    EXPECT_EQ(ReadResumeState(ResumeStateText(*state)), state);
  }
  EXPECT_FALSE(state) << "its id holds NUL bytes";
}

}  // namespace
}  // namespace vidlark::testing
