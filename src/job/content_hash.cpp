/*
 * Wraps libcrypto's EVP SHA-256 in Sha256, with the context held behind a pointer. Files are read
 * in 1 MiB blocks, either to hash a given number of leading bytes into a caller's Sha256, or to
 * hash a whole file into a FileDigest together with its size. HexDigest finishes a copy of the
 * context, so the caller can keep hashing afterwards.
 */
#include "job/content_hash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "util/file_path.h"

namespace vidlark {

struct Sha256::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { Reset(); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::Reset() { EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr); }

void Sha256::Update(const void* data, std::size_t size) {
  if (size > 0) EVP_DigestUpdate(context_->md, data, size);
}

std::string Sha256::HexDigest() const {
  // A copy is finished, so that the running hash may go on.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // If any step fails, the result is an empty string, never a partial digest.
  const bool done =
      copy != nullptr && EVP_MD_CTX_copy_ex(copy, context_->md) == 1 && EVP_DigestFinal_ex(copy, digest, &length) == 1;
  EVP_MD_CTX_free(copy);
  if (!done) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(std::size_t{length} * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // Each byte becomes its high hex digit, then its low one: 0x3c becomes "3c". SHA-256 gives 32
    // bytes, so 64 digits.
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xf]);
  }
  return hex;
}

bool IsSha256Hex(const std::string& text) {
  // Uppercase hex is rejected, because HexDigest only ever writes lowercase.
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForReading(const std::filesystem::path& path) {
#ifdef _WIN32
  return File(_wfopen(OpenablePath(path).c_str(), L"rb"));
#else
  return File(std::fopen(OpenablePath(path).c_str(), "rb"));
#endif
}

}  // namespace

bool HashFilePrefix(const std::filesystem::path& path, std::uint64_t bytes, Sha256& hash) {
  hash.Reset();
  // A prefix of zero bytes yields the digest of nothing without opening the file, so it succeeds
  // even when the file does not exist.
  if (bytes == 0) return true;
  File file = OpenForReading(path);
  if (!file) return false;
  std::vector<char> block(kBlock);
  while (bytes > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, block.size()));
    const std::size_t got = std::fread(block.data(), 1, want, file.get());
    // A read that returns nothing before the count is reached, whether the file is short or the
    // read failed, gives false, and the hash is left holding only part of the bytes.
    if (got == 0) return false;
    hash.Update(block.data(), got);
    bytes -= got;
  }
  return true;
}

std::optional<FileDigest> HashFile(const std::filesystem::path& path, const std::function<bool(std::size_t)>& read) {
  File file = OpenForReading(path);
  if (!file) return std::nullopt;
  // The file's own buffer is not needed: the blocks are large.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  Sha256 hash;
  FileDigest digest;
  std::vector<char> block(kBlock);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
    if (got > 0) {
      hash.Update(block.data(), got);
      digest.size += got;
      // The block is counted in size and hash before `read` is asked, and a false answer discards
      // the whole result.
      if (read && !read(got)) return std::nullopt;
    }
    // Only a short read can end the loop, so a file of an exact number of blocks takes one extra
    // read that returns nothing.
    if (got < block.size()) {
      if (std::ferror(file.get())) return std::nullopt;
      break;
    }
  }
  digest.sha256 = hash.HexDigest();
  return digest;
}

}  // namespace vidlark
