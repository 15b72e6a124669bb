/*
 * Makes a gzip copy of a release file and checks it before keeping it. WriteCompressedCopy has
 * Compress write the copy at level 9 under a ".kivtmp" name and compares its size with the plain
 * file. Only a smaller copy is read back: DecodedDigest inflates it and hashes the result, which
 * must equal the SHA-1 the caller already holds. TTemporaryFile owns the temporary name and
 * deletes it on every exit, exceptions included, unless Place moved it.
 */
#include "precompressor.h"

#include <zlib.h>

#include <vector>

#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "publisher.h"
#include "tooltexts.h"

namespace kiv {

namespace {

// Both the read buffer and the write buffer of each stream have this size.
constexpr std::size_t kChunk = 256 * 1024;
constexpr int kGzipWindowBits = 15 + 16;  // the deflate window, with a gzip header and trailer

// Deleters for the unique_ptr guards, which are made only after a successful init, so deflateEnd
// and inflateEnd run on return or throw but never on a stream that failed to initialise.
struct TDeflateEnd {
  void operator()(z_stream* stream) const noexcept { deflateEnd(stream); }
};
struct TInflateEnd {
  void operator()(z_stream* stream) const noexcept { inflateEnd(stream); }
};

// Deletes a temporary file unless it was placed.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TTemporaryFile() {
    unsigned long ignored = 0;
    if (!placed_) TryDeleteFile(path_, ignored);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  const std::string& Path() const noexcept { return path_; }
  // When MoveFileReplacing throws, placed_ stays false and the destructor removes the temporary
  // file.
  void Place(const std::string& to) {
    MoveFileReplacing(path_, to);
    placed_ = true;
  }

 private:
  std::string path_;
  bool placed_ = false;
};

// gzip -9 of `from` into `to`; the size written.
std::int64_t Compress(const std::string& from, const std::string& to) {
  TFileStream in(from, TFileStream::fmOpenRead);
  TFileStream out(to, TFileStream::fmCreate);
  z_stream z{};
  // Memory level 9 is zlib's largest; it trades memory for speed, and level 9 gives the smallest
  // output.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishgzipinit, {from}));
  std::unique_ptr<z_stream, TDeflateEnd> guard(&z);
  std::vector<unsigned char> input(kChunk), output(kChunk);
  std::int64_t written = 0;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t got = in.Read(input.data(), input.size());
    // A read of zero bytes is taken as end of file, and that last pass finishes the stream; an
    // empty file still gets a gzip header and trailer.
    flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(got);
    do {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR)
        throw EPublishError(ToolMessage(&TToolTexts::tkivpublishgzipfailed, {from}));
      const std::size_t have = output.size() - z.avail_out;
      out.Write(output.data(), have);
      written += static_cast<std::int64_t>(have);
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  out.Close();
  return written;
}

// The SHA-1 of what the gzip file `path` decodes to; false when it does not decode.
bool DecodedDigest(const std::string& path, TSHA1Digest& digest) {
  TFileStream in(path, TFileStream::fmOpenRead);
  z_stream z{};
  if (inflateInit2(&z, kGzipWindowBits) != Z_OK) return false;
  std::unique_ptr<z_stream, TInflateEnd> guard(&z);
  std::vector<unsigned char> input(kChunk), output(kChunk);
  TSHA1Context context;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const std::size_t got = in.Read(input.data(), input.size());
    // The file ended before the gzip trailer, so the copy is truncated.
    if (got == 0) return false;
    z.next_in = input.data();
    z.avail_in = static_cast<uInt>(got);
    while (z.avail_in > 0 && result != Z_STREAM_END) {
      z.next_out = output.data();
      z.avail_out = static_cast<uInt>(output.size());
      result = inflate(&z, Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) return false;
      // Each chunk of decoded bytes is hashed as it comes, so the whole file is never held in
      // memory.
      context.Update(output.data(), output.size() - z.avail_out);
    }
  }
  if (z.avail_in > 0 || in.Read(input.data(), 1) != 0) return false;  // nothing may follow the stream
  digest = context.Final();
  return true;
}

}  // namespace

std::int64_t WriteCompressedCopy(const std::string& path, const TSHA1Digest& digest) {
  const std::string copy = path + kCompressedCopySuffix;
  TTemporaryFile temporary(copy + ".kivtmp");
  const std::int64_t size = Compress(path, temporary.Path());
  std::int64_t plain = 0;
  {
    TFileStream in(path, TFileStream::fmOpenRead);
    plain = in.Size();
  }
  // A copy of equal size is dropped too: a 1000-byte file that compresses to 1000 bytes returns 0,
  // and the temporary is deleted by its destructor.
  if (size >= plain) {
    // A copy from an earlier publication would no longer match the file.
    if (!DeleteFileRetrying(copy, 3000)) throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcannotremove, {copy}));
    return 0;
  }
  TSHA1Digest decoded{};
  // Only a copy that would be kept is read back, so a failed check throws before anything replaces
  // an existing copy.
  if (!DecodedDigest(temporary.Path(), decoded) || decoded != digest)
    throw EPublishError(ToolMessage(&TToolTexts::tkivpublishcopydiffers, {path}));
  temporary.Place(copy);
  return size;
}

}  // namespace kiv
