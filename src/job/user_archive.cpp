#include "job/user_archive.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>

#include "job/content_hash.h"
#include "job/file_sink.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

// A name the archive may give: one part, no folder, nothing that leaves the user's folder.
bool IsPlainFileName(const std::string& name) {
#ifdef _WIN32
  // "C:x" would name another drive's folder, "x:y" a stream of file x.
  if (name.find(':') != std::string::npos) return false;
#endif
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// A whole number as this program writes one: below 2^53 in size, so that a
// double holds it exactly; nothing for a fraction or anything else.
std::optional<std::int64_t> WholeNumber(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double number = value.toDouble();
  if (!(number > -9.0e15 && number < 9.0e15) || number != static_cast<double>(static_cast<std::int64_t>(number))) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

std::optional<Text> TextField(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return ExactText(value.toString());
}

}  // namespace

std::optional<ArchivedVideo> ReadArchiveLine(std::string_view line) {
  QJsonParseError error;
  QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  QJsonObject object = document.object();
  // Texts this program wrote were code page 936 to begin with; one that
  // is not cannot have come from here, and would not read back as it stands.
  std::optional<Text> id = TextField(object.value("id"));
  std::optional<Text> description = TextField(object.value("description"));
  std::optional<Text> timeText = TextField(object.value("timeText"));
  QJsonValue file = object.value("file");
  std::optional<std::int64_t> bytes = WholeNumber(object.value("size"));
  std::optional<std::int64_t> when = WholeNumber(object.value("publishSeconds"));
  if (!id || !description || !timeText || !file.isString() || !bytes || *bytes < 0 || !when) return std::nullopt;
  ArchivedVideo video;
  video.id = std::move(*id);
  QByteArray name = file.toString().toUtf8();
  video.file.assign(name.constData(), static_cast<size_t>(name.size()));
  if (video.id.empty() || !IsPlainFileName(video.file) || QString::fromUtf8(name) != file.toString()) {
    return std::nullopt;
  }
  video.size = static_cast<std::uint64_t>(*bytes);
  video.publishSeconds = *when;
  video.description = std::move(*description);
  video.publishTimeText = std::move(*timeText);
  // Lines of older versions have no mark; a mark of another form is none.
  if (std::optional<std::int64_t> gone = WholeNumber(object.value("goneSince")); gone && *gone >= 0) {
    video.goneSince = *gone;
  }
  // A digest of another form is none: the file is then checked by its size.
  if (std::string hash = object.value("sha256").toString().toStdString(); IsSha256Hex(hash)) video.sha256 = hash;
  return video;
}

std::optional<std::int64_t> ReadWholePassLine(std::string_view line) {
  QJsonParseError error;
  QJsonDocument document =
      QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  std::optional<std::int64_t> at = WholeNumber(document.object().value("wholePass"));
  if (!at || *at < 0) return std::nullopt;
  return at;
}

namespace {

std::string WholePassLine(std::int64_t at) {
  QJsonObject object{{"wholePass", static_cast<double>(at)}};
  QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return std::string(json.constData(), static_cast<size_t>(json.size())) + "\n";
}

}  // namespace

std::string ArchiveLineText(const ArchivedVideo& video) {
  QJsonObject object{{"id", ToQString(video.id)},
                     {"file", QString::fromUtf8(video.file.data(), static_cast<qsizetype>(video.file.size()))},
                     {"size", static_cast<double>(video.size)},
                     {"publishSeconds", static_cast<double>(video.publishSeconds)},
                     {"description", ToQString(video.description)},
                     {"timeText", ToQString(video.publishTimeText)}};
  if (video.goneSince) object.insert("goneSince", static_cast<double>(*video.goneSince));
  if (!video.sha256.empty()) object.insert("sha256", QString::fromStdString(video.sha256));
  QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return std::string(json.constData(), static_cast<size_t>(json.size())) + "\n";
}

ArchiveFile::ArchiveFile(const std::filesystem::path& folder, ArchiveIndex& index) : path_(folder / kFileName) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::string line;
  bool overlong = false;
  std::uintmax_t read = 0;
  char chunk[64 * 1024];
  auto take = [&] {
    if (!overlong) {
      if (std::optional<ArchivedVideo> video = ReadArchiveLine(line)) {
        index.Learn(std::move(*video));
      } else if (std::optional<std::int64_t> pass = ReadWholePassLine(line)) {
        index.NoteWholePass(*pass);
      }
    }
    ++lines_;
    line.clear();
    overlong = false;
  };
  while (read < kMaxBytes && in.read(chunk, sizeof chunk).gcount() > 0) {
    auto got = static_cast<size_t>(in.gcount());
    read += got;
    for (size_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        take();
      } else if (line.size() < kMaxLineBytes) {
        line.push_back(chunk[i]);
      } else {
        overlong = true;
      }
    }
  }
  endsWithNewline_ = line.empty() && !overlong;
  if (!endsWithNewline_) take();  // a last line cut short (a crash mid-append) is read, and skipped if damaged
}

ArchiveIndex ReadArchive(const std::filesystem::path& folder) {
  ArchiveIndex index;
  [[maybe_unused]] const ArchiveFile file(folder, index);
  return index;
}

const ArchivedVideo* ArchiveIndex::Find(const Text& id) const {
  auto found = videos_.find(id);
  return found == videos_.end() ? nullptr : &found->second;
}

const Text* ArchiveIndex::OwnerOf(const std::string& file) const {
  auto found = owners_.find(file);
  return found == owners_.end() ? nullptr : &found->second;
}

void ArchiveIndex::NoteWholePass(std::int64_t at) { lastWholePass_ = at; }

bool IsVideoFileName(const std::string& name) { return IsPlainFileName(name) && name.ends_with(".MP4"); }

void ArchiveIndex::Learn(ArchivedVideo video) {
  if (video.id.empty() || !IsPlainFileName(video.file)) return;
  // Every video this program saves has a name ending ".MP4"; a line that names
  // anything else (the archive, its lock, a part or resume file, a sidecar,
  // a damaged copy) is no video's, and a check or a repair must not touch it.
  if (!IsVideoFileName(video.file)) {
    if (refused_.size() < kMostRefusedKept) refused_.push_back(video.file);
    return;
  }
  // A name the video has left is no longer its.
  if (const ArchivedVideo* old = Find(video.id); old != nullptr && old->file != video.file) {
    auto owner = owners_.find(old->file);
    if (owner != owners_.end() && owner->second == video.id) owners_.erase(owner);
  }
  owners_[video.file] = video.id;
  Text id = video.id;
  videos_[id] = std::move(video);
}

std::error_code ArchiveFile::Append(const std::vector<ArchivedVideo>& videos, std::optional<std::int64_t> wholePass) {
  if (path_.empty()) return std::make_error_code(std::errc::bad_file_descriptor);
  // A line cut short by a crash (or a failed append) gets its end, so that it spoils no other.
  std::string bytes = endsWithNewline_ ? "" : "\n";
  std::size_t lines = 0;
  for (const ArchivedVideo& video : videos) {
    if (video.id.empty() || !IsPlainFileName(video.file)) continue;
    bytes += ArchiveLineText(video);
    ++lines;
  }
  if (wholePass) {
    bytes += WholePassLine(*wholePass);
    ++lines;
  }
  if (lines == 0) return {};
  if (std::error_code error = AppendAndSync(path_, bytes)) {
    // Some of the bytes may be there, the last line cut.
    endsWithNewline_ = false;
    return error;
  }
  endsWithNewline_ = true;
  lines_ += lines;
  return {};
}

void ArchiveFile::CompactIfWorthIt(const ArchiveIndex& index) {
  if (path_.empty() || lines_ <= 2 * index.size() + 64) return;
  std::string bytes;
  for (const auto& [id, video] : index.Videos()) bytes += ArchiveLineText(video);
  if (index.LastWholePass()) bytes += WholePassLine(*index.LastWholePass());
  if (ReplaceFileAtomically(path_, bytes)) {
    lines_ = index.size();
    endsWithNewline_ = true;
  }
}

}  // namespace vidlark
