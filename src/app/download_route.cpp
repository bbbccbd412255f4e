#include "app/download_route.h"

#include "app/message_boxes.h"

namespace vidlark::app {

void DownloadRoute::Message(const ListEvent& event) {
  // What left the profile, one by one, below the counts.
  const QString gone =
      gone_.isEmpty() ? QString() : QString::fromUtf8("已从主页消失（文件仍在）：\n") + gone_.join('\n');
  gone_.clear();
  boxes_.Open(
      event.title, event.text, event.summary, [closed = event.closed] { closed->Close(); }, gone);
}

}  // namespace vidlark::app
