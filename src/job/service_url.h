// The service the program talks to: scheme and host, fixed when the program is
// built (CMake cache variable VIDLARK_SERVICE_URL), unless the environment
// variable of the same name points a build elsewhere.
#pragma once

#include <QString>

#include "util/text.h"

#ifndef VIDLARK_SERVICE_URL
#define VIDLARK_SERVICE_URL "https://www.vidlark.com"
#endif

namespace vidlark {

inline constexpr const char* kServiceUrl = VIDLARK_SERVICE_URL;

// $VIDLARK_SERVICE_URL when it is set at start, else the compiled service.
QString DefaultServiceUrl();

// A service URL as the job joins paths to it: Text, without trailing slashes.
Text ServiceUrlForJob(QString url);

}  // namespace vidlark
