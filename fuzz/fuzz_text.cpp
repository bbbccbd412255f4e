// The text helpers and the code-page conversions on any bytes.
#include "fuzz_input.h"
#include "util/code_page.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vidlark;
  auto pieces = fuzz::Pieces(data, size, 4);
  const Text& source = pieces[0];
  // The start position comes from the first byte of the fourth piece read as a signed char, giving
  // -128 to 127, or 1 when that piece is empty. The helpers therefore see zero, negative starts,
  // and starts beyond short texts.
  int start = pieces[3].empty() ? 1 : static_cast<signed char>(pieces[3][0]);
  FindText(source, pieces[1], start, true);
  TextBetween(source, pieces[1], pieces[2], start);
  TextBefore(source, pieces[1], start);
  ReplaceMany(source, std::nullopt, start, false, pieces[1], pieces[2], pieces[2], pieces[1]);
  if (!pieces[1].empty()) SplitText(source, pieces[1]);
  TrimSpaces(source);
  RemoveSpaces(source);
  CompareText(pieces[1], pieces[2]);
  Text local = Utf8ToLocal(ByteBuffer(data, data + size));
  // Code page 936 text survives the trip through Unicode and back.
  std::u16string wide = GbkToUtf16(local);
  // Aborts only when local holds no '?', the GBK text does not come back from UTF-16 unchanged,
  // and the UTF-16 text does not come back unchanged either.
  if (local.find('?') == Text::npos && Utf16ToGbk(wide) != local && GbkToUtf16(Utf16ToGbk(wide)) != wide) {
    __builtin_trap();
  }
  GbkToUtf8(source);
  Utf8ToUtf16(source);
  return 0;
}
