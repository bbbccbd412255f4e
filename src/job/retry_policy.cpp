/*
 * Decides whether one attempt merits another; a Retry-After wait beyond the limit rules out a
 * retry before any status is looked at.
 */
#include "job/retry_policy.h"

namespace vidlark {

bool WorthAnotherTry(const AttemptResult& result) {
  if (result.retryAfter && *result.retryAfter > kLongestRetryAfter) return false;
  if (result.status == 0 || result.status == 429 || result.status >= 500) return true;
  return result.status >= 200 && result.status <= 299 && !result.bodyComplete;
}

}  // namespace vidlark
