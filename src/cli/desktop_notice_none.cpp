#include "cli/desktop_notice.h"

namespace vidlark::cli {

// No freedesktop session bus on this system: the console's own lines say it all.
void NotifyDesktop(const Text&, const Text&) {}

}  // namespace vidlark::cli
