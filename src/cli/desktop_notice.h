// vidlark-cli --notify: the end of a profile on the desktop, for a user who
// let a timer run the check. The freedesktop notification service over the
// session bus where there is one; nothing, and no error, otherwise.
#pragma once

#include "util/text.h"

namespace vidlark::cli {

// Returns once the service has taken the notice, refused it, or not answered
// within a few seconds.
void NotifyDesktop(const Text& summary, const Text& body);

}  // namespace vidlark::cli
