// Whether a text is JSON as the standard (RFC 8259) writes it, and nothing
// else. The engine's JSON.parse is lenient (it takes "1.", ".5" and "2.e3");
// text from the network is checked here before the engine reads it.
#pragma once

#include <string_view>

namespace vidlark {

// `utf8` is one JSON value, with white space around it allowed; strings must
// be valid UTF-8.
bool IsStrictJson(std::string_view utf8);

}  // namespace vidlark
