#pragma once
// Reader of a ZIP archive (PKWARE APPNOTE, no Zip64, no encryption) that may sit
// at the end of a larger file, such as the archive appended to the launcher's
// executable. The archive is found from the end of the stream, so neither the
// size of what precedes it nor the base its offsets count from needs to be
// known. Entries go into streams supplied by the caller through hooks; the
// reader itself never writes to disk.
//
// Typical uses:
//   - one entry into memory: hooks that create a TMemoryStream (see unembed.h);
//   - a downloaded archive onto disk: SetFileName(path), Examine() to look at
//     Entries() before anything is written, OnSelectEntry choosing the entries
//     to extract, then OnCreateStream creating a temporary file per entry and
//     OnDoneStream renaming it when `complete`.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/stream.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EZipError, Exception);
// Damaged Deflate data.
KIV_DECLARE_EXCEPTION(EDecompressionError, Exception);

struct TZipFileEntry {
  std::string ArchiveFileName;   // raw bytes of the central directory's name
  std::string DiskFileName;      // the local header's name (always the same), set when extracted
  std::uint8_t OS = 0;           // host system: high byte of version-made-by (0 MS-DOS, 3 Unix)
  std::uint32_t Attributes = 0;  // external attributes; upper 16 bits only for host system 3
  std::uint32_t Size = 0;        // uncompressed size the central directory declares

  bool IsLink() const noexcept;
  bool IsDirectory() const noexcept;
};

struct TFullZipFileEntry : TZipFileEntry {
  std::uint32_t CompressedSize = 0;
  std::uint32_t CRC32 = 0;
  std::int64_t HdrPos = 0;  // local header offset, relative to the archive base
};

using TFullZipFileEntries = std::vector<TFullZipFileEntry>;

// Delivers the archive stream; nullptr makes the run fail with "No stream is opened.".
using TOnOpenInputStream = std::function<std::unique_ptr<TStream>()>;
// Tells whether the run extracts `entry`, the `index`-th of Entries().
using TOnSelectEntry = std::function<bool(const TFullZipFileEntry& entry, std::size_t index)>;
// Delivers the stream that receives the content of `entry`.
using TOnCreateStream = std::function<std::unique_ptr<TStream>(const TFullZipFileEntry& entry)>;
// Takes the entry's stream over. `complete` is false when filling the stream
// failed; the error then leaves the run after this hook returns.
using TOnDoneStream =
    std::function<void(std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete)>;

class TUnZipper {
 public:
  static constexpr std::size_t DefaultBufferSize = 16384;
  // The largest entry extracted unless SetMaxEntrySize says otherwise: archives
  // carry many small files, and a declared size is only a claim until the
  // content has been checked.
  static constexpr std::uint32_t DefaultMaxEntrySize = 1u << 30;

  TUnZipper();
  ~TUnZipper();
  TUnZipper(const TUnZipper&) = delete;
  TUnZipper& operator=(const TUnZipper&) = delete;

  // The archive's path: named in "Corrupt ZIP file %s", and opened for reading
  // (TFileStream) when no OnOpenInputStream hook is set.
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }
  const std::string& FileName() const noexcept { return fileName_; }

  void SetOnOpenInputStream(TOnOpenInputStream hook) { onOpenInputStream_ = std::move(hook); }
  void SetOnCreateStream(TOnCreateStream hook) { onCreateStream_ = std::move(hook); }
  void SetOnDoneStream(TOnDoneStream hook) { onDoneStream_ = std::move(hook); }

  // Names to extract, compared ignoring ASCII letter case; empty selects all.
  void SetFiles(std::vector<std::string> names);
  // A further choice per entry, after the names; unset selects every entry the
  // names select.
  void SetOnSelectEntry(TOnSelectEntry hook) { onSelectEntry_ = std::move(hook); }

  // An extracted entry whose declared size passes this is refused (EZipError
  // naming both sizes) before its stream is created.
  void SetMaxEntrySize(std::uint32_t bytes) { maxEntrySize_ = bytes; }
  std::uint32_t MaxEntrySize() const noexcept { return maxEntrySize_; }

  // Opens the archive, reads the central directory into Entries() and closes
  // it again, without extracting anything.
  void Examine();

  // The extraction run: open, read the directory, extract every selected entry
  // in central directory order (all of several matching ones, in turn), close.
  // An entry is refused (EZipError) when its local header names it otherwise
  // than the central directory, or as soon as its data would grow past the
  // declared Size: nothing beyond that size reaches its stream.
  // Raises EZipError, EDecompressionError, EReadError, EFOpenError or what a hook raises.
  void UnZipAllFiles();

  const TFullZipFileEntries& Entries() const noexcept { return entries_; }
  std::int64_t BaseOffset() const noexcept { return baseOffset_; }

 private:
  std::unique_ptr<TStream> OpenInput();
  void ReadZipDirectory(TStream& archive);
  void UnZipOneFile(TStream& archive, TFullZipFileEntry& entry);
  bool IsSelected(const std::string& name) const;

  std::string fileName_;
  TOnOpenInputStream onOpenInputStream_;
  TOnCreateStream onCreateStream_;
  TOnDoneStream onDoneStream_;
  TOnSelectEntry onSelectEntry_;
  std::vector<std::string> files_;  // sorted, lower case
  TFullZipFileEntries entries_;
  std::int64_t baseOffset_ = 0;
  std::size_t bufferSize_ = DefaultBufferSize;
  std::uint32_t maxEntrySize_ = DefaultMaxEntrySize;
};

// Position of the end-of-central-directory record in `archive`, or -1 when
// there is none: first the last 22 bytes (no comment), then a backward scan of
// the last 65686 bytes for a record whose comment ends exactly at the end.
std::int64_t FindEndHeader(TStream& archive);

class TDeCompressor {
 public:
  TDeCompressor(TStream& input, TStream& output, std::size_t bufferSize)
      : input_(input), output_(output), bufferSize_(bufferSize) {}
  virtual ~TDeCompressor() = default;
  virtual void DeCompress() = 0;
  // CRC-32 (ZIP, reflected 0xEDB88320) of the bytes produced by DeCompress.
  std::uint32_t Crc32Val() const noexcept { return crc_; }

 protected:
  TStream& input_;
  TStream& output_;
  std::size_t bufferSize_;
  std::uint32_t crc_ = 0;
};

// Raw Deflate (RFC 1951) from the input's current position up to the end of the
// Deflate stream. Raises EDecompressionError on damaged or cut-off data.
class TInflater : public TDeCompressor {
 public:
  using TDeCompressor::TDeCompressor;
  void DeCompress() override;
};

// CRC-32 as in ZIP: UpdateCrc32(0, ...) starts a new value.
std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace kiv
