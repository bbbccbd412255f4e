// The job's own words: the captions and messages it shows, and the identity
// its share-page requests carry. Code page 936, made once.
#pragma once

#include "util/text.h"

namespace vidlark {

struct JobTexts {
  Text finished;
  Text failed;
  Text messageTitle;
  Text folderInUse;
  Text diskFull;
  Text folderNotWritable;
  Text mobileUserAgent;
};

const JobTexts& Texts();

}  // namespace vidlark
