// The sidecar carries text from the network (a video's description and id)
// into XML: whatever the text, the document must be well-formed XML 1.0 with
// one <movie> whose title and plot say the same.
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz_input.h"
#include "job/nfo_sidecar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 4);
  ArchivedVideo video;
  video.description = pieces[0];
  video.id = pieces[1];
  video.file = "v.MP4";
  std::int64_t seconds[2] = {0, 0};
  std::memcpy(seconds, pieces[3].data(), std::min(pieces[3].size(), sizeof seconds));
  video.publishSeconds = seconds[0];
  const std::string document = NfoDocument(video, pieces[2], seconds[1]);

  QXmlStreamReader xml(QByteArray::fromStdString(document));
  if (!xml.readNextStartElement() || xml.name() != QStringLiteral("movie")) std::abort();
  QString title;
  QString plot;
  while (xml.readNextStartElement()) {
    const QString name = xml.name().toString();
    const QString text = xml.readElementText();
    if (name == "title") title = text;
    if (name == "plot") plot = text;
  }
  xml.readNext();
  if (xml.hasError() || title != plot) std::abort();
  return 0;
}
