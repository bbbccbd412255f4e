#include "json/strict_json.h"

#include <nlohmann/json.hpp>

namespace vidlark {

bool IsStrictJson(std::string_view utf8) {
  // accept() only checks the syntax: no value is built, and nesting lives on
  // the heap, so deep input cannot overflow the stack.
  return nlohmann::json::accept(utf8.begin(), utf8.end());
}

}  // namespace vidlark
