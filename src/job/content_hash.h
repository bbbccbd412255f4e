// The SHA-256 of a saved video's content, computed while the file streams to
// the disk and recorded with its archive line, so that a copy can be checked
// years later (OpenSSL's libcrypto does the hashing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidlark {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;

  // Forgets what was hashed: the digest of nothing again.
  void Reset();
  void Update(const void* data, std::size_t size);
  // The digest of everything since the last Reset, as 64 lowercase hex
  // digits; hashing may go on after it.
  std::string HexDigest() const;

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// Whether `text` has the form of a digest this program records: 64 lowercase hex digits.
bool IsSha256Hex(const std::string& text);

// Hashes the first `bytes` bytes of the file into `hash` (after a Reset);
// false when the file cannot be read or holds fewer.
bool HashFilePrefix(const std::filesystem::path& path, std::uint64_t bytes, Sha256& hash);

// The digest and size of a whole file, read in large blocks; `read` learns of
// each block's size as it goes, and may stop the read by returning false.
// Nothing when the file cannot be read (or the read was stopped).
struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;
};
std::optional<FileDigest> HashFile(const std::filesystem::path& path,
                                   const std::function<bool(std::size_t)>& read = {});

}  // namespace vidlark
