/*
 * Writes ZIP archives entry by entry: each Add streams one source into a local header and data,
 * and keeps a TEntry record; Finish writes the central directory and end record from those
 * records. The local header is written first with zero sizes, then rewritten in place once the CRC
 * and sizes are known, so the sink must support seeking back. All offsets and sizes are 32-bit
 * fields and are checked against kLimit. TZipWriter wraps this over a temporary file that Finish
 * moves to its final name, and BuildZipArchive wraps it over memory.
 */
#include "zipwriter.h"

#include <zlib.h>

#include <ctime>

#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "tooltexts.h"

namespace kiv {

namespace {

// Little-endian, as ZIP requires: 0x0800 becomes the bytes 0x00, 0x08.
void Put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// The low half goes first, so 0x04034b50 is written as 50 4b 03 04.
void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

bool IsAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 128) return false;
  return true;
}

// The largest value a 32-bit size or offset field can hold.
constexpr std::uint64_t kLimit = 0xFFFFFFFFu;

[[noreturn]] void RaiseTooLarge() { throw EZipWriteError(ToolMessage(&TToolTexts::tziptoolarge)); }

// UTF-8 name flag (general purpose bit 11) for names that need it.
std::uint16_t Flags(const std::string& name) { return IsAscii(name) ? 0 : 0x0800; }

// Owns a zlib stream for raw Deflate: the negative window bits leave out the zlib header and
// trailer, as ZIP expects. deflateEnd runs on destruction, including during unwinding.
class TDeflater {
 public:
  TDeflater() {
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EZipWriteError(ToolMessage(&TToolTexts::tzipdeflateinit));
  }
  ~TDeflater() { deflateEnd(&stream); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
  z_stream stream{};
};

// Packs DOS time as hour<<11 | minute<<5 | second/2, since seconds get only 5 bits. For example,
// 14:30:46 gives 28672 + 960 + 23 = 29655. Date is (year-1980)<<9 | month<<5 | day, so 1980-01-01
// is 0<<9 | 1<<5 | 1 = 0x21.
void DosDateTime(TZipStamp stamp, std::uint16_t& time, std::uint16_t& date) {
  if (stamp == TZipStamp::Fixed) {
    time = 0;
    date = 0x21;  // 1980-01-01
    return;
  }
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  date = static_cast<std::uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

}  // namespace

TZipStreamWriter::TZipStreamWriter(TStream& sink, TZipStamp stamp, TZipMethod method)
    : sink_(sink), stamp_(stamp), method_(method), start_(sink.Position()) {}

// Counts from the sink position at construction, so archive offsets are relative to where the
// archive began.
std::uint64_t TZipStreamWriter::Written() const { return static_cast<std::uint64_t>(sink_.Position() - start_); }

// The fields the local header and the central directory share, from the
// version needed to extract up to the name's length.
void TZipStreamWriter::PutEntryFields(std::string& out, const TEntry& entry) {
  const bool stored = entry.method == TZipMethod::Stored;
  Put16(out, stored ? 10 : 20);  // version needed: 1.0 (stored) or 2.0 (Deflate)
  Put16(out, Flags(entry.name));
  // Compression method: 0 is stored, 8 is Deflate.
  Put16(out, stored ? 0 : 8);
  Put16(out, entry.time);
  Put16(out, entry.date);
  Put32(out, entry.crc);
  Put32(out, entry.compressedSize);
  Put32(out, entry.size);
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
}

void TZipStreamWriter::WriteBytes(const void* data, std::size_t size) { sink_.Write(data, size); }

void TZipStreamWriter::Add(const std::string& entryName, TStream& source) {
  // Checked before the cast below, so the offset of this local header fits in 32 bits.
  if (Written() > kLimit) RaiseTooLarge();

  TEntry entry;
  entry.name = entryName;
  entry.offset = static_cast<std::uint32_t>(Written());
  entry.method = method_;
  DosDateTime(stamp_, entry.time, entry.date);

  // The local header is written with zero sizes and patched once they are known.
  const std::int64_t headerPosition = sink_.Position();
  // Captures entry by reference, so the second call picks up the CRC and sizes filled in later.
  // Both calls give the same length, so the patch overwrites exactly the placeholder.
  auto localHeader = [&entry]() {
    std::string header;
    Put32(header, 0x04034b50);
    PutEntryFields(header, entry);
    Put16(header, 0);  // extra
    return header + entry.name;
  };
  const std::string placeholder = localHeader();
  WriteBytes(placeholder.data(), placeholder.size());

  std::vector<unsigned char> input(1 << 16), output(1 << 16);
  std::uint64_t size = 0, compressed = 0;
  uLong crc = crc32(0, nullptr, 0);
  // Stored data is copied straight through. The Deflate loop below is then skipped, because flush
  // starts as Z_FINISH.
  if (method_ == TZipMethod::Stored) {
    for (;;) {
      const std::size_t got = source.Read(input.data(), input.size());
      if (got == 0) break;
      size += got;
      crc = crc32(crc, input.data(), static_cast<uInt>(got));
      WriteBytes(input.data(), got);
      // Checked after each chunk, so an oversized source stops early rather than being read to its
      // end.
      if (size > kLimit) RaiseTooLarge();
    }
    compressed = size;
  }
  TDeflater deflater;
  int flush = method_ == TZipMethod::Stored ? Z_FINISH : Z_NO_FLUSH;
  while (flush != Z_FINISH) {
    const std::size_t got = source.Read(input.data(), input.size());
    size += got;
    crc = crc32(crc, input.data(), static_cast<uInt>(got));
    // An empty read marks the end of input. The final Z_FINISH call then drains everything deflate
    // still holds.
    flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    deflater.stream.next_in = input.data();
    deflater.stream.avail_in = static_cast<uInt>(got);
    do {
      deflater.stream.next_out = output.data();
      deflater.stream.avail_out = static_cast<uInt>(output.size());
      if (deflate(&deflater.stream, flush) == Z_STREAM_ERROR)
        throw EZipWriteError(ToolMessage(&TToolTexts::tzipdeflate));
      const std::size_t produced = output.size() - deflater.stream.avail_out;
      WriteBytes(output.data(), produced);
      compressed += produced;
    } while (deflater.stream.avail_out == 0);
  }
  if (size > kLimit || compressed > kLimit || Written() > kLimit) RaiseTooLarge();
  entry.crc = static_cast<std::uint32_t>(crc);
  entry.size = static_cast<std::uint32_t>(size);
  entry.compressedSize = static_cast<std::uint32_t>(compressed);

  const std::string header = localHeader();
  const std::int64_t end = sink_.Position();
  sink_.Seek(headerPosition);
  sink_.Write(header.data(), header.size());
  // Returns to the end so the next entry or the central directory follows the data.
  sink_.Seek(end);
  entries_.push_back(entry);
}

void TZipStreamWriter::Finish() {
  // The end record stores the entry count in 16 bits.
  if (entries_.size() > 0xFFFF) throw EZipWriteError(ToolMessage(&TToolTexts::tziptoomany));
  const std::uint64_t directoryStart = Written();
  for (const TEntry& entry : entries_) {
    std::string header;
    Put32(header, 0x02014b50);
    Put16(header, 20);  // made by MS-DOS, version 2.0
    PutEntryFields(header, entry);
    Put16(header, 0);  // extra
    Put16(header, 0);  // comment
    Put16(header, 0);  // disk
    Put16(header, 0);  // internal attributes
    Put32(header, 0);  // external attributes
    // Where this entry's local header starts, relative to the archive start.
    Put32(header, entry.offset);
    header += entry.name;
    WriteBytes(header.data(), header.size());
  }
  const std::uint64_t directorySize = Written() - directoryStart;
  if (Written() > kLimit) RaiseTooLarge();
  std::string end;
  Put32(end, 0x06054b50);
  // This disk's number and the disk where the directory starts, both 0 for a single-file archive.
  Put16(end, 0);
  Put16(end, 0);
  // Entries on this disk, then total entries; the same value, since there is one disk.
  Put16(end, static_cast<std::uint32_t>(entries_.size()));
  Put16(end, static_cast<std::uint32_t>(entries_.size()));
  Put32(end, static_cast<std::uint32_t>(directorySize));
  Put32(end, static_cast<std::uint32_t>(directoryStart));
  // Archive comment length.
  Put16(end, 0);
  WriteBytes(end.data(), end.size());
}

std::string BuildZipArchive(const std::vector<TZipItem>& items) {
  TMemoryStream archive;
  // Uses a fixed stamp and the default Deflate method, so equal items give equal bytes.
  TZipStreamWriter writer(archive, TZipStamp::Fixed);
  for (const TZipItem& item : items) {
    TMemoryStream source(item.Data);
    writer.Add(item.Name, source);
  }
  writer.Finish();
  return archive.TakeData();
}

TZipWriter::TZipWriter(const std::string& fileName) : fileName_(fileName), temporary_(fileName + ".kivtmp") {
  file_ = std::make_unique<TFileStream>(temporary_, TFileStream::fmCreate);
  writer_ = std::make_unique<TZipStreamWriter>(*file_, TZipStamp::Now);
}

TZipWriter::~TZipWriter() {
  // The writer is released before the file and the file is closed before deletion, so the
  // temporary is no longer open when it is removed. The delete result is ignored.
  writer_.reset();
  file_.reset();
  if (!finished_) {
    unsigned long code = 0;
    TryDeleteFile(temporary_, code);
  }
}

void TZipWriter::AddFile(const std::string& entryName, const std::string& sourcePath) {
  TFileStream source(sourcePath, TFileStream::fmOpenRead);
  try {
    writer_->Add(entryName, source);
  } catch (const EZipWriteError& e) {
    // Adds the archive's name to the message. Errors from the source stream are not caught here.
    throw EZipWriteError(e.Message() + ": \"" + fileName_ + "\"");
  }
}

void TZipWriter::Finish() {
  try {
    writer_->Finish();
  } catch (const EZipWriteError& e) {
    throw EZipWriteError(e.Message() + ": \"" + fileName_ + "\"");
  }
  // The stream writer is destroyed and the file closed before the move. finished_ is set only
  // after the move returns, so a failed move still leaves the destructor to delete the temporary.
  writer_.reset();
  file_->Close();
  file_.reset();
  MoveFileReplacing(temporary_, fileName_);
  finished_ = true;
}

}  // namespace kiv
