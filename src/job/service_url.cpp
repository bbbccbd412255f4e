/*
 * Picks the service URL, the environment variable before the built one, and drops every trailing
 * slash, so "x//" becomes "x".
 */
#include "job/service_url.h"

#include "util/qt_text.h"

namespace vidlark {

QString DefaultServiceUrl() {
  if (qEnvironmentVariableIsSet("VIDLARK_SERVICE_URL")) return qEnvironmentVariable("VIDLARK_SERVICE_URL");
  return QString::fromUtf8(kServiceUrl);
}

Text ServiceUrlForJob(QString url) {
  while (url.endsWith('/')) url.chop(1);
  return ToText(url);
}

}  // namespace vidlark
