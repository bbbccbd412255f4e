// The user's own download, the window's ordinary job: it stops at the date
// box when that is ticked, and its final message says what it did, with the
// videos it found gone from the profile below.
#pragma once

#include <QStringList>

#include "app/job_route.h"

namespace vidlark::app {

class MessageBoxes;

class DownloadRoute : public JobRoute {
 public:
  DownloadRoute(MessageBoxes& boxes, const DateFilter& filter) : boxes_(boxes), filter_(filter) {}

  const DateFilter& Filter() const override { return filter_; }
  void Gone(const QString& line) override { gone_.append(line); }
  void Message(const ListEvent& event) override;

 private:
  MessageBoxes& boxes_;
  const DateFilter& filter_;
  QStringList gone_;
};

}  // namespace vidlark::app
