// What vidlark-cli does with a command line: the jobs of the profiles in
// turn, a check of the followed profiles with the window's settings, the
// followed list, the archives' listings and checks. Returns the exit status.
#pragma once

#include "cli/options.h"

namespace vidlark::cli {

int RunCommandLine(const CommandLine& line);

}  // namespace vidlark::cli
