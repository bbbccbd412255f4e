// What one kind of the window's jobs does with what its job tells the window
// (an ordinary download, a check of followed profiles, a check of an archive,
// a repair): the controller hands each event of a job to that job's route, on
// the window's thread, so that nothing is decided by comparing job numbers.
#pragma once

#include <QString>

#include "app/list_feed.h"
#include "job/date_filter.h"
#include "job/video_record.h"

namespace vidlark::app {

class JobRoute {
 public:
  virtual ~JobRoute() = default;
  // The earliest publish date the job stops at: the window's date box for the
  // user's own downloads; none for checks and repairs, which must see a
  // profile whole whatever the box says.
  virtual const DateFilter& Filter() const;
  // A row the job listed (also shown in the list).
  virtual void Listed(const VideoRecord&) {}
  // A video the job found gone from the profile: its description, time and file, as one line.
  virtual void Gone(const QString&) {}
  // The job's final message: shown, with `event.closed` closed when its box
  // goes, or kept for a message of its own later and closed at once.
  virtual void Message(const ListEvent& event) = 0;
  // Whether the window is free again when this job ends (a check of several
  // profiles frees it after its last).
  virtual bool EndFreesWindow() const { return true; }
};

}  // namespace vidlark::app
