/*
 * Every route that does not override Filter() shares one default-constructed DateFilter.
 */
#include "app/job_route.h"

namespace vidlark::app {

const DateFilter& JobRoute::Filter() const {
  static const DateFilter none;
  return none;
}

}  // namespace vidlark::app
