#include "job/partial_file.h"

#include <algorithm>
#include <fstream>
#include <random>

#include "util/file_path.h"

namespace vidlark {
namespace {

constexpr std::string_view kPrefix = ".vidlark-";
constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kStateSuffix = ".resume";

std::string NewStem() {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char stem[32];
  std::snprintf(stem, sizeof stem, ".vidlark-%016llx", static_cast<unsigned long long>(random()));
  return stem;
}

// ".vidlark-<16 hex>" when `name` is that with `suffix`; empty otherwise.
std::string OwnStem(const std::string& name, std::string_view suffix) {
  if (name.size() != kPrefix.size() + 16 + suffix.size()) return {};
  if (!name.starts_with(kPrefix) || !name.ends_with(suffix)) return {};
  for (size_t i = kPrefix.size(); i < kPrefix.size() + 16; ++i) {
    char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
  }
  return name.substr(0, name.size() - suffix.size());
}

std::filesystem::path WithSuffix(const std::filesystem::path& part, std::string_view suffix) {
  std::filesystem::path path = part;
  path.replace_extension(std::string(suffix));
  return path;
}

std::optional<ResumeState> ReadStateFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(kMaxResumeStateBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return ReadResumeState(text);
}

void Remove(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

PartialFile::PartialFile(const std::filesystem::path& folder, Text videoId)
    : videoId_(std::move(videoId)),
      part_(folder / (NewStem() + std::string(kPartSuffix))),
      state_(WithSuffix(part_, kStateSuffix)),
      file_(OpenablePath(part_)) {}

PartialFile::PartialFile(const LeftoverPart& leftover)
    : videoId_(leftover.resume.videoId),
      part_(leftover.part),
      state_(leftover.state),
      file_(OpenablePath(part_), FileSink::Open::Continue),
      stateWritten_(true) {
  std::optional<std::uint64_t> size = file_.Size();
  // The bytes kept are hashed again from the disk, so that the digest is the whole file's.
  if (size && *size >= leftover.resume.onDisk && file_.TruncateTo(leftover.resume.onDisk) &&
      HashFilePrefix(OpenablePath(part_), leftover.resume.onDisk, hash_)) {
    held_ = recorded_ = leftover.resume.onDisk;
    validator_ = leftover.resume.validator;
    total_ = leftover.resume.total;
  } else {
    // Less on the disk than its state says: nothing of it can be trusted.
    RemoveState();
    file_.TruncateTo(0);
    hash_.Reset();
  }
}

PartialFile::~PartialFile() {
  if (finished_) return;
  if (Resumable() && Error() == 0) {
    RecordState();
    if (Error() == 0 && stateWritten_ && recorded_ == held_) return;
  }
  file_.Close();
  Remove(OpenablePath(part_));
  RemoveState();
}

bool PartialFile::Resumable() const {
  return !videoId_.empty() && !validator_.empty() && total_ && held_ > 0 && held_ < *total_;
}

std::optional<MediaResume> PartialFile::Resume() const {
  if (!Resumable()) return std::nullopt;
  return MediaResume{held_, validator_, *total_};
}

bool PartialFile::StartAt(std::uint64_t offset, const MediaDownloadResult& answer) {
  if (offset == 0) {
    // The whole file, perhaps a new one: what was held and what was said of it go.
    if (stateWritten_) RemoveState();
    held_ = recorded_ = 0;
    validator_ = answer.validator;
    total_ = answer.total;
    hash_.Reset();
    heldBack_.clear();
    return file_.TruncateTo(0);
  }
  // The rest of the file held: a resume continues exactly where it ended.
  return offset == held_;
}

bool PartialFile::Write(const char* data, std::size_t size) {
  if (Error() != 0) return false;
  hash_.Update(data, size);
  while (size > 0) {
    const std::size_t toBoundary = kWriteBlock - static_cast<std::size_t>(held_ % kWriteBlock);
    const std::size_t take = std::min(size, toBoundary);
    if (heldBack_.empty() && take == toBoundary) {
      // A piece that ends on a boundary goes out as it is, without a copy.
      if (file_.sputn(data, static_cast<std::streamsize>(take)) != static_cast<std::streamsize>(take)) return false;
    } else {
      if (heldBack_.capacity() < kWriteBlock) heldBack_.reserve(kWriteBlock);
      heldBack_.insert(heldBack_.end(), data, data + take);
      if (take == toBoundary && !Flush()) return false;
    }
    held_ += take;
    data += take;
    size -= take;
  }
  if (held_ - recorded_ >= kRecordEvery && Resumable()) RecordState();
  return Error() == 0;
}

bool PartialFile::Flush() {
  if (heldBack_.empty()) return Error() == 0;
  const auto size = static_cast<std::streamsize>(heldBack_.size());
  const bool wrote = file_.sputn(heldBack_.data(), size) == size;
  heldBack_.clear();
  return wrote && Error() == 0;
}

void PartialFile::RecordState() {
  if (!Flush() || !file_.SyncToDisk()) return;
  ResumeState state{videoId_, validator_, total_.value_or(0), held_};
  // Written whole or not at all: a crash leaves the last state or this one.
  if (ReplaceFileAtomically(OpenablePath(state_), ResumeStateText(state))) {
    recorded_ = held_;
    stateWritten_ = true;
  }
}

void PartialFile::RemoveState() {
  Remove(OpenablePath(state_));
  stateWritten_ = false;
}

std::error_code PartialFile::Finish(const std::filesystem::path& finalPath, std::optional<std::int64_t> modifiedAt) {
  // The last bytes out first: a write after it would move the time given.
  if (!Flush()) return {file_.Error(), std::system_category()};
  if (modifiedAt) SetModificationTime(OpenablePath(part_), *modifiedAt);
  // On the disk before it has its name: after a power cut a file under a
  // video's name is whole, never empty or cut, as later runs would skip it.
  if (!file_.SyncToDisk() || !file_.Close()) return {file_.Error(), std::system_category()};
  std::error_code error;
  std::filesystem::rename(OpenablePath(part_), OpenablePath(finalPath), error);
  if (error) return error;
  finished_ = true;
  // A state left behind would only be swept; its file is gone.
  if (stateWritten_) RemoveState();
  return {};
}

LeftoverParts::LeftoverParts(const std::filesystem::path& folder) {
  std::map<std::string, std::filesystem::path> parts;
  std::map<std::string, std::filesystem::path> states;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    std::u8string wide = it->path().filename().u8string();
    std::string name(wide.begin(), wide.end());
    if (std::string stem = OwnStem(name, kPartSuffix); !stem.empty()) parts[stem] = it->path();
    if (std::string stem = OwnStem(name, kStateSuffix); !stem.empty()) states[stem] = it->path();
    // A state being replaced when the run died: the one it replaced is still there.
    if (!OwnStem(name, std::string(kStateSuffix) + ".new").empty()) Remove(it->path());
  }
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& [stem, state] : states) {
    auto part = parts.find(stem);
    std::error_code timeError;
    auto written = std::filesystem::last_write_time(state, timeError);
    std::optional<ResumeState> resume = ReadStateFile(state);
    bool keep = part != parts.end() && resume && !timeError && now - written < kKeptFor;
    // One leftover a video: any other of the same video goes.
    if (keep && !parts_.contains(resume->videoId)) {
      parts_[resume->videoId] = LeftoverPart{part->second, state, *resume};
      parts.erase(part);
      continue;
    }
    Remove(state);
  }
  for (const auto& [stem, part] : parts) Remove(part);
}

std::optional<LeftoverPart> LeftoverParts::Take(const Text& videoId) {
  std::lock_guard lock(mutex_);
  auto found = parts_.find(videoId);
  if (found == parts_.end()) return std::nullopt;
  LeftoverPart part = std::move(found->second);
  parts_.erase(found);
  return part;
}

}  // namespace vidlark
