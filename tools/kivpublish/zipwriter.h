#pragma once
// Writes a ZIP archive (PKWARE APPNOTE, no Zip64): every entry compressed with
// raw Deflate (zlib), names in UTF-8 with "/" separators. The archive is
// written to a temporary file beside its final name and moved there by Finish,
// so a failed run never leaves a half-written archive under that name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/filestream.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EZipWriteError, Exception);

class TZipWriter {
 public:
  explicit TZipWriter(const std::string& fileName);
  ~TZipWriter();  // an unfinished archive is removed
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Adds the content of `sourcePath` as `entryName`.
  void AddFile(const std::string& entryName, const std::string& sourcePath);
  // Writes the central directory and moves the archive to its name.
  void Finish();

 private:
  struct TEntry {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
  };
  void WriteBytes(const void* data, std::size_t size);

  std::string fileName_;
  std::string temporary_;
  std::unique_ptr<TFileStream> file_;
  std::vector<TEntry> entries_;
  std::uint64_t written_ = 0;
  bool finished_ = false;
};

}  // namespace kiv
