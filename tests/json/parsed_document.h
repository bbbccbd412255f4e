// A document holding `json`, parsed: the shorthand of the JSON tests.
#pragma once

#include "json/json_document.h"

namespace vidlark {

inline JsonDocument Parsed(const Text& json) {
  JsonDocument document;
  document.Parse(json);
  return document;
}

}  // namespace vidlark
