#include "job/resume_state.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "job/user_id.h"
#include "util/qt_text.h"

namespace vidlark {
namespace {

// Counts we wrote are whole numbers a double holds exactly.
std::optional<std::uint64_t> Count(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  double number = value.toDouble();
  if (!(number >= 0 && number < 9.0e15) || number != static_cast<double>(static_cast<std::uint64_t>(number))) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(number);
}

}  // namespace

std::string ResumeStateText(const ResumeState& state) {
  // The validator is a header value: bytes, kept as Latin-1 so that every one comes back.
  QJsonObject object{
      {"id", ToQString(state.videoId)},
      {"validator", QString::fromLatin1(state.validator.data(), static_cast<qsizetype>(state.validator.size()))},
      {"total", static_cast<double>(state.total)},
      {"onDisk", static_cast<double>(state.onDisk)}};
  QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return std::string(json.constData(), static_cast<size_t>(json.size())) + "\n";
}

std::optional<ResumeState> ReadResumeState(std::string_view text) {
  if (text.size() > kMaxResumeStateBytes) return std::nullopt;
  QJsonParseError error;
  QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  QJsonObject object = document.object();
  QJsonValue id = object.value("id");
  QJsonValue validator = object.value("validator");
  std::optional<std::uint64_t> total = Count(object.value("total"));
  std::optional<std::uint64_t> onDisk = Count(object.value("onDisk"));
  if (!id.isString() || !validator.isString() || !total || !onDisk || *onDisk > *total) return std::nullopt;
  // Only an id of the service's form: anything else did not come from this
  // program, and would not read back as written.
  const QString idText = id.toString();
  if (idText.size() > static_cast<qsizetype>(kLongestUserId) || !IsServiceId(idText.toStdString())) return std::nullopt;
  QString latin = validator.toString();
  for (QChar c : latin) {
    if (c.unicode() > 0xFF || c == '\r' || c == '\n') return std::nullopt;
  }
  ResumeState state;
  state.videoId = idText.toStdString();
  QByteArray bytes = latin.toLatin1();
  state.validator.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
  state.total = *total;
  state.onDisk = *onDisk;
  if (state.validator.empty()) return std::nullopt;
  return state;
}

}  // namespace vidlark
