#pragma once
// Writes ZIP archives (PKWARE APPNOTE, no Zip64) for the publishing tools:
// every entry compressed with raw Deflate (zlib), or stored as it is (a
// reproducible jar, whose bytes then stay close from one release to the
// next for binary patches), names in UTF-8 with "/"
// separators, the UTF-8 flag set on names that need it. One writer over a
// stream serves both sinks: memory (a launcher package's archive, built whole
// and appended to the launcher) and a file (a release's archives, streamed).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/filestream.h"
#include "platform/stream.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EZipWriteError, Exception);

// The entries' date and time.
enum class TZipStamp {
  Now,    // the local time of writing
  Fixed,  // 1980-01-01 00:00, so that the archive's bytes depend on its content only
};

// How the entries' data is written.
enum class TZipMethod {
  Deflate,  // raw Deflate, best compression
  Stored,   // as it is (method 0)
};

// Writes one archive into `sink` from its current position; offsets inside the
// archive count from that position. Raises EZipWriteError past 4 GiB or 65535
// entries, and the sink's or source's own errors.
class TZipStreamWriter {
 public:
  TZipStreamWriter(TStream& sink, TZipStamp stamp, TZipMethod method = TZipMethod::Deflate);
  TZipStreamWriter(const TZipStreamWriter&) = delete;
  TZipStreamWriter& operator=(const TZipStreamWriter&) = delete;

  // Adds everything `source` holds from its current position as `entryName`.
  void Add(const std::string& entryName, TStream& source);
  // Writes the central directory; the sink then holds the whole archive.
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
    TZipMethod method = TZipMethod::Deflate;
  };
  static void PutEntryFields(std::string& out, const TEntry& entry);
  void WriteBytes(const void* data, std::size_t size);
  std::uint64_t Written() const;

  TStream& sink_;
  TZipStamp stamp_;
  TZipMethod method_;
  std::int64_t start_;
  std::vector<TEntry> entries_;
};

// The memory sink.
struct TZipItem {
  std::string Name;
  std::string Data;
};

// A ZIP archive of `items` in this order, offsets counted from its first byte,
// no comment, fixed times.
std::string BuildZipArchive(const std::vector<TZipItem>& items);

// The file sink. The archive is written to a temporary file beside its final
// name and moved there by Finish, so a failed run never leaves a half-written
// archive under that name. Entries carry the time of writing.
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
  std::string fileName_;
  std::string temporary_;
  std::unique_ptr<TFileStream> file_;
  std::unique_ptr<TZipStreamWriter> writer_;
  bool finished_ = false;
};

}  // namespace kiv
