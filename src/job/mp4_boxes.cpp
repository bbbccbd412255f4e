#include "job/mp4_boxes.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace vidlark {
namespace {

std::uint64_t BigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

Mp4Check CheckMp4Boxes(const std::filesystem::path& file) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(file, error);
  if (error) return Mp4Check::NotMp4;
  std::ifstream in(file, std::ios::binary);
  std::uint64_t offset = 0;
  bool first = true;
  // Only the box headers are read: a few bytes per box, whatever the file's size.
  while (offset < size) {
    std::array<unsigned char, 16> header{};
    if (size - offset < 8) return first ? Mp4Check::NotMp4 : Mp4Check::Truncated;
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(header.data()), 8)) return Mp4Check::Truncated;
    if (first && std::string_view(reinterpret_cast<const char*>(header.data() + 4), 4) != "ftyp") {
      return Mp4Check::NotMp4;
    }
    first = false;
    std::uint64_t boxSize = BigEndian(header.data(), 4);
    std::uint64_t headerSize = 8;
    if (boxSize == 1) {  // a 64-bit size follows the type
      if (size - offset < 16 || !in.read(reinterpret_cast<char*>(header.data() + 8), 8)) return Mp4Check::Truncated;
      boxSize = BigEndian(header.data() + 8, 8);
      headerSize = 16;
    } else if (boxSize == 0) {  // the box runs to the end of the file
      return Mp4Check::Whole;
    }
    if (boxSize < headerSize || boxSize > size - offset) return Mp4Check::Truncated;
    offset += boxSize;
  }
  return first ? Mp4Check::NotMp4 : Mp4Check::Whole;
}

}  // namespace vidlark
