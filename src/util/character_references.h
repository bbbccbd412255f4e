// Character references as an HTML page writes them inside an attribute value
// ("&amp;", "&quot;", "&#8594;", "&#xA9;"), turned back into the characters
// they stand for.
#pragma once

#include "util/text.h"

namespace vidlark {

// `text` with every complete reference replaced, once: the named references
// of HTML 4 (with "&apos;"), and decimal and hexadecimal numeric ones, each
// ended by ";". A reference that names no character (an unknown name, no
// digits, zero, a surrogate, beyond U+10FFFF) or lacks its ";" stays as it is
// written. A character code page 936 lacks comes out as "?", as in every
// conversion; a no-break space as a plain space, which code page 936 holds.
// The result is never longer than `text`.
Text DecodeCharacterReferences(const Text& text);

}  // namespace vidlark
