/*
 * Computes SHA-1 through OpenSSL's EVP digest interface and hashes files with POSIX reads.
 * TSHA1Context keeps one EVP_MD_CTX in its Impl, which is set up for SHA-1 at construction, fed by
 * Update and closed by Final. SHA1OfFile gives each file a context of its own and passes it every
 * block it reads. A path that cannot be opened, or that names a directory, yields the digest of
 * empty content.
 */
#include "platform/sha1.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/posix/fd.h"

namespace kiv {

struct TSHA1Context::Impl {
  EVP_MD_CTX* ctx = nullptr;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

TSHA1Context::TSHA1Context() : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_MD_CTX_new();
  // impl_ is already built when this throws, so Impl's destructor still frees a context that was
  // allocated.
  if (impl_->ctx == nullptr || EVP_DigestInit_ex(impl_->ctx, EVP_sha1(), nullptr) != 1)
    throw Exception("SHA-1 is not available from libcrypto");
}

TSHA1Context::~TSHA1Context() = default;

void TSHA1Context::Update(const void* data, std::size_t size) {
  // A size of 0 never reaches libcrypto, so `data` may then be null.
  if (size != 0 && EVP_DigestUpdate(impl_->ctx, data, size) != 1) throw Exception("SHA-1 update failed");
}

TSHA1Digest TSHA1Context::Final() {
  TSHA1Digest digest{};
  unsigned int length = 0;
  // A result shorter than the 20-byte digest counts as a failure too.
  if (EVP_DigestFinal_ex(impl_->ctx, digest.data(), &length) != 1 || length != digest.size())
    throw Exception("SHA-1 final failed");
  return digest;
}

TSHA1Digest SHA1OfFile(const std::string& path, std::vector<unsigned char>& buffer, bool* opened) {
  TSHA1Context context;
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (opened != nullptr) *opened = fd.Get() >= 0;
  // The context exists before the open, so this branch returns the digest of empty content.
  if (fd.Get() < 0) return context.Final();
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  // Large blocks: one system call per MiB keeps the cost at the digest itself.
  if (buffer.size() < kSHA1FileBlock) buffer.resize(kSHA1FileBlock);
  for (;;) {
    const ssize_t got = ::read(fd.Get(), buffer.data(), kSHA1FileBlock);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // Opening a directory read-only succeeds, and only the read fails, so a directory hashes as
      // empty content.
      if (errno == EISDIR) return context.Final();  // a folder opens but cannot be read: no content
      RaiseLastOSError(MessageText("scannotreadfile", {path}));
    }
    context.Update(buffer.data(), static_cast<std::size_t>(got));
  }
  return context.Final();
}

}  // namespace kiv
