#include "job/retry_policy.h"

namespace vidlark {

bool WorthAnotherTry(const AttemptResult& result) {
  if (result.status == 0 || result.status >= 500) return true;
  return result.status >= 200 && result.status <= 299 && !result.bodyComplete;
}

}  // namespace vidlark
