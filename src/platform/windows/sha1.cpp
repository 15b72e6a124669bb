/*
 * Computes SHA-1 digests through CNG, the cryptography API of Windows. One algorithm provider,
 * opened on first use, serves every TSHA1Context. Each context owns a hash object made from that
 * provider, which Update feeds and Final finishes. SHA1OfFile streams a file through one context
 * in blocks of kSHA1FileBlock, reusing a buffer the caller passes in so that many files need one
 * allocation.
 */
#include "platform/sha1.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>  // needs windows.h first
// clang-format on

#include <vector>

#include "platform/messagetext.h"
#include "platform/oserror.h"
#include "platform/windows/handles.h"
#include "platform/windows/wide.h"

namespace kiv {

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

void CloseAlgorithmProvider(BCRYPT_ALG_HANDLE provider) { BCryptCloseAlgorithmProvider(provider, 0); }
void DestroyHash(BCRYPT_HASH_HANDLE hash) { BCryptDestroyHash(hash); }

// The algorithm provider is opened once and kept: opening it is far dearer
// than hashing a small file.
class TSHA1Provider {
 public:
  TSHA1Provider() {
    if (!Succeeded(BCryptOpenAlgorithmProvider(handle_.Out(), BCRYPT_SHA1_ALGORITHM, nullptr, 0))) handle_.Release();
  }
  BCRYPT_ALG_HANDLE get() const { return handle_.Get(); }

 private:
  TOwnedHandle<BCRYPT_ALG_HANDLE, &CloseAlgorithmProvider> handle_;
};

BCRYPT_ALG_HANDLE SHA1Provider() {
  // A function-local static is built once, on the first call, and lives until the process ends. An
  // open that failed is not retried, so every later call throws.
  static TSHA1Provider provider;
  if (provider.get() == nullptr) throw Exception("SHA-1 is not available from CNG");
  return provider.get();
}

}  // namespace

struct TSHA1Context::Impl {
  TOwnedHandle<BCRYPT_HASH_HANDLE, &DestroyHash> hash;
};

TSHA1Context::TSHA1Context() : impl_(std::make_unique<Impl>()) {
  if (!Succeeded(BCryptCreateHash(SHA1Provider(), impl_->hash.Out(), nullptr, 0, nullptr, 0, 0)))
    throw Exception("SHA-1 hash object cannot be created");
}

TSHA1Context::~TSHA1Context() = default;

void TSHA1Context::Update(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    // BCryptHashData takes a ULONG length, so a larger input goes in pieces of at most 1 GiB: 3
    // GiB is hashed as three calls.
    const ULONG chunk = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
    if (!Succeeded(BCryptHashData(impl_->hash.Get(), const_cast<PUCHAR>(bytes), chunk, 0)))
      throw Exception("SHA-1 update failed");
    bytes += chunk;
    size -= chunk;
  }
}

TSHA1Digest TSHA1Context::Final() {
  TSHA1Digest digest{};
  // Finishing consumes the hash object, so a context yields one digest.
  if (!Succeeded(BCryptFinishHash(impl_->hash.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
    throw Exception("SHA-1 final failed");
  return digest;
}

TSHA1Digest SHA1OfFile(const std::string& path, std::vector<unsigned char>& buffer, bool* opened) {
  TSHA1Context context;
  // Readers share everything: hashing must not stop the client or an
  // antivirus from opening, replacing or deleting the file meanwhile.
  TWinHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (opened != nullptr) *opened = file.Valid();
  // A file that cannot be opened gives the digest of no data. Only `opened` tells that apart from
  // an empty file.
  if (!file.Valid()) return context.Final();
  // The buffer only grows, so a caller passing the same vector for many files allocates once.
  if (buffer.size() < kSHA1FileBlock) buffer.resize(kSHA1FileBlock);
  for (;;) {
    DWORD got = 0;
    // A read failure throws with the file's path. A successful read of zero bytes marks the end of
    // the file.
    if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(kSHA1FileBlock), &got, nullptr))
      RaiseLastOSError(MessageText("scannotreadfile", {path}));
    if (got == 0) break;
    context.Update(buffer.data(), got);
  }
  return context.Final();
}

}  // namespace kiv
