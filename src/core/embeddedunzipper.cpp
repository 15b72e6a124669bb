/*
 * Reads a zip archive from a stream, which may have other data in front of it, and extracts the
 * chosen entries through the caller's callbacks. The input comes from onOpenInputStream_ or
 * fileName_. ReadZipDirectory fills entries_ from the central directory. UnZipOneFile then asks
 * onCreateStream_ for an output stream, writes stored or Deflate data into it through a wrapper
 * that enforces the declared size, and checks the CRC. It always returns the stream through
 * onDoneStream_ with a completion flag. Examine reads only the directory; UnZipAllFiles also
 * filters by name and by onSelectEntry_.
 */
#include "core/embeddedunzipper.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/filestream.h"

namespace kiv {
namespace {

constexpr std::uint32_t kEndHeaderSignature = 0x06054B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
// Fixed sizes of the end record, a central directory header and a local header; the
// variable-length names, extra fields and comments follow them.
constexpr std::size_t kEndHeaderSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// Largest comment the 16-bit length allows, the record itself, and some slack.
constexpr std::int64_t kEndHeaderScanSize = 65536 + 22 + 128;

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string ReadString(TStream& stream, std::size_t length) {
  std::string text(length, '\0');
  if (length > 0) stream.ReadBuffer(text.data(), length);
  return text;
}

// Built once, on first use, as a function-local static; entry n is the register after eight shift
// steps starting from n.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

// Running register of the CRC (not complemented).
std::uint32_t CrcRegister(std::uint32_t reg, const unsigned char* data, std::size_t size) {
  const auto& table = CrcTable();
  for (std::size_t i = 0; i < size; ++i) reg = table[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

TMessage EntryText(const TZipFileEntry& entry, const std::string& archiveName) {
  return archiveName.empty() ? MessageOf(szipentry, {entry.ArchiveFileName})
                             : MessageOf(szipentryofarchive, {entry.ArchiveFileName, archiveName});
}

// The entry's stream as the extraction sees it: nothing is written past the
// size the central directory declared, so a small archive cannot fill the disk
// (or the memory) with data it never announced.
class TDeclaredSizeStream : public TStream {
 public:
  // Holds references only, so the entry and archiveName must outlive the stream, as they do inside
  // UnZipOneFile.
  TDeclaredSizeStream(TStream& target, const TFullZipFileEntry& entry, const std::string& archiveName)
      : target_(target), entry_(entry), archiveName_(archiveName) {}

  std::size_t Read(void* buffer, std::size_t count) override { return target_.Read(buffer, count); }
  void Write(const void* buffer, std::size_t count) override {
    // The count is compared with what is left rather than with written_ + count, so no sum can
    // overflow: with Size 100 and 90 written, a 20-byte chunk throws before any of it reaches the
    // target.
    if (count > entry_.Size - written_)
      throw EZipError(MessageOf(szipentrypastsize, {EntryText(entry_, archiveName_), std::to_string(entry_.Size)}));
    target_.Write(buffer, count);
    written_ += count;
  }
  void Seek(std::int64_t position) override { target_.Seek(position); }
  std::int64_t Position() const override { return target_.Position(); }
  std::int64_t Size() const override { return target_.Size(); }

 private:
  TStream& target_;
  const TFullZipFileEntry& entry_;
  const std::string& archiveName_;
  std::uint64_t written_ = 0;
};

// inflateEnd runs only once inflateInit2 has succeeded and open is set, so an exception inside
// DeCompress still releases zlib's state.
struct ZStream {
  z_stream z{};
  bool open = false;
  ~ZStream() {
    if (open) inflateEnd(&z);
  }
};

}  // namespace

// Complements on entry and on exit, so calls chain: starting from 0 and feeding a then b gives the
// same value as feeding a and b together.
std::uint32_t UpdateCrc32(std::uint32_t crc, const void* data, std::size_t size) {
  return ~CrcRegister(~crc, static_cast<const unsigned char*>(data), size);
}

bool TZipFileEntry::IsLink() const noexcept {
  if (Attributes == 0) return false;
  if (OS == 0) return (Attributes & 0x400) != 0;
  if (OS == 3) return (Attributes & 0xF000) == 0xA000;
  return false;
}

bool TZipFileEntry::IsDirectory() const noexcept {
  if (Attributes != 0) {
    if (OS == 0) return (Attributes & 0x10) != 0;
    if (OS == 3) return (Attributes & 0xF000) == 0x4000;
  }
  // When no attributes decide, a name ending in a slash or backslash marks a directory.
  return !ArchiveFileName.empty() && (ArchiveFileName.back() == '/' || ArchiveFileName.back() == '\\');
}

// The fast path finds an end record with an empty comment in the last 22 bytes. Otherwise the tail
// is scanned backwards for a signature whose comment length reaches exactly to the end: for a
// 10000-byte file with a 10-byte comment, n is 10000 and the record is at i = 9968. The result is
// -1 for a file under 22 bytes or when nothing matches.
std::int64_t FindEndHeader(TStream& archive) {
  const std::int64_t size = archive.Size();
  const std::int64_t candidate = size - static_cast<std::int64_t>(kEndHeaderSize);
  if (candidate < 0) return -1;
  unsigned char record[kEndHeaderSize];
  archive.Seek(candidate);
  archive.ReadBuffer(record, kEndHeaderSize);
  if (Le32(record) == kEndHeaderSignature && Le16(record + 20) == 0) return candidate;

  const std::int64_t n = std::min(kEndHeaderScanSize, size);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(n));
  archive.Seek(size - n);
  archive.ReadBuffer(buffer.data(), buffer.size());
  for (std::int64_t i = n - static_cast<std::int64_t>(kEndHeaderSize); i >= 0; --i) {
    const unsigned char* p = buffer.data() + i;
    if (Le32(p) == kEndHeaderSignature && i + static_cast<std::int64_t>(kEndHeaderSize) + Le16(p + 20) == n)
      return size - n + i;
  }
  return -1;
}

void TInflater::DeCompress() {
  std::uint32_t reg = 0xFFFFFFFFu;
  ZStream stream;
  // Negative window bits make zlib read raw Deflate data, with no zlib header or trailer.
  if (inflateInit2(&stream.z, -MAX_WBITS) != Z_OK)
    throw EDecompressionError(MessageOf(szipdataerror, {"out of memory"}));
  stream.open = true;
  std::vector<unsigned char> in(bufferSize_);
  std::vector<unsigned char> out(bufferSize_);
  bool finished = false;
  while (!finished) {
    const std::size_t got = input_.Read(in.data(), in.size());
    if (got == 0) throw EDecompressionError(MessageOf(szipdataerror, {"unexpected end of compressed data"}));
    stream.z.next_in = in.data();
    stream.z.avail_in = static_cast<uInt>(got);
    // inflate stops when its input is used up or its output is full; keep
    // draining while the output fills up.
    do {
      stream.z.next_out = out.data();
      stream.z.avail_out = static_cast<uInt>(out.size());
      const int rc = inflate(&stream.z, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible with the current buffers, which the loops
      // handle by refilling the input or draining the output.
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        throw EDecompressionError(MessageOf(
            szipdataerror, {stream.z.msg ? stream.z.msg : (rc == Z_MEM_ERROR ? "out of memory" : "data error")}));
      }
      const std::size_t produced = out.size() - stream.z.avail_out;
      if (produced > 0) {
        reg = CrcRegister(reg, out.data(), produced);
        output_.Write(out.data(), produced);
      }
      if (rc == Z_STREAM_END) finished = true;
    } while (!finished && stream.z.avail_out == 0);
  }
  // The stream read past the end of the Deflate data; leave it just behind it.
  if (stream.z.avail_in > 0) input_.Seek(input_.Position() - static_cast<std::int64_t>(stream.z.avail_in));
  // crc_ gets the complemented register, the form that is compared with the directory's CRC32.
  crc_ = ~reg;
}

TUnZipper::TUnZipper() = default;
TUnZipper::~TUnZipper() = default;

// Names are lower-cased and sorted so that IsSelected can binary-search them regardless of ASCII
// case; an empty list selects every entry.
void TUnZipper::SetFiles(std::vector<std::string> names) {
  for (auto& name : names) name = AsciiLower(std::move(name));
  std::sort(names.begin(), names.end());
  files_ = std::move(names);
}

bool TUnZipper::IsSelected(const std::string& name) const {
  return files_.empty() || std::binary_search(files_.begin(), files_.end(), AsciiLower(name));
}

// The callback takes precedence over fileName_; if neither yields a stream, EZipError is raised.
std::unique_ptr<TStream> TUnZipper::OpenInput() {
  std::unique_ptr<TStream> stream;
  if (onOpenInputStream_)
    stream = onOpenInputStream_();
  else if (!fileName_.empty())
    stream = std::make_unique<TFileStream>(fileName_, TFileStream::fmOpenRead);
  if (!stream) throw EZipError("No stream is opened.");
  return stream;
}

void TUnZipper::ReadZipDirectory(TStream& archive) {
  entries_.clear();
  const std::int64_t endPos = FindEndHeader(archive);
  if (endPos < 0) throw EZipError(MessageOf(szipnotfound));
  unsigned char end[kEndHeaderSize];
  archive.Seek(endPos);
  archive.ReadBuffer(end, kEndHeaderSize);
  const std::uint16_t count = Le16(end + 8);
  const std::uint32_t directorySize = Le32(end + 12);
  const std::uint32_t directoryOffset = Le32(end + 16);
  // Recorded offsets count from the archive's own start. With the end record at 5000, a 200-byte
  // directory and a recorded offset of 3800, baseOffset_ is 1000 and the directory starts at 4800;
  // baseOffset_ is added again to each local header position.
  baseOffset_ = endPos - static_cast<std::int64_t>(directorySize) - static_cast<std::int64_t>(directoryOffset);
  const std::int64_t directoryStart = baseOffset_ + static_cast<std::int64_t>(directoryOffset);
  // A directory that would start before the beginning of the file marks the archive as corrupt.
  if (directoryStart < 0) throw EZipError(MessageOf(szipcorrupt, {fileName_}));
  archive.Seek(directoryStart);
  entries_.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char header[kCentralHeaderSize];
    archive.ReadBuffer(header, kCentralHeaderSize);
    if (Le32(header) != kCentralHeaderSignature) throw EZipError(MessageOf(szipcorrupt, {fileName_}));
    TFullZipFileEntry entry;
    entry.OS = header[5];
    entry.CRC32 = Le32(header + 16);
    entry.CompressedSize = Le32(header + 20);
    entry.Size = Le32(header + 24);
    const std::uint16_t nameLength = Le16(header + 28);
    const std::uint16_t extraLength = Le16(header + 30);
    const std::uint16_t commentLength = Le16(header + 32);
    entry.Attributes = Le32(header + 38);
    // For system byte 3, only the upper 16 bits of the attribute field are kept, and these are
    // what IsLink and IsDirectory test.
    if (entry.OS == 3) entry.Attributes >>= 16;
    entry.HdrPos = static_cast<std::int64_t>(Le32(header + 42));
    entry.ArchiveFileName = ReadString(archive, nameLength);
    // The extra field and comment are skipped, which leaves the stream at the next header.
    archive.Seek(archive.Position() + extraLength + commentLength);
    entries_.push_back(std::move(entry));
  }
}

void TUnZipper::UnZipOneFile(TStream& archive, TFullZipFileEntry& entry) {
  const std::int64_t headerPos = baseOffset_ + entry.HdrPos;
  if (headerPos < 0) throw EZipError(MessageOf(szipcorrupt, {fileName_}));
  archive.Seek(headerPos);
  unsigned char header[kLocalHeaderSize];
  archive.ReadBuffer(header, kLocalHeaderSize);
  const std::uint16_t method = Le16(header + 8);
  const std::uint32_t crc = Le32(header + 14);
  const std::uint32_t compressedSize = Le32(header + 18);
  const std::uint16_t nameLength = Le16(header + 26);
  const std::uint16_t extraLength = Le16(header + 28);
  const std::string name = ReadString(archive, nameLength);
  archive.Seek(archive.Position() + extraLength);
  // The caller chose (and checked) the entry by its central directory name; a
  // different local name would put the data somewhere nobody looked at.
  if (name != entry.ArchiveFileName)
    throw EZipError(MessageOf(szipentryothername, {EntryText(entry, fileName_), name}));
  entry.DiskFileName = name;
  // Size stays the central directory's: the declared size that Examine showed
  // and that bounds what is written below (a data descriptor leaves the local
  // one 0).
  if (crc != 0) entry.CRC32 = crc;
  // Before a byte is written: a declared size beyond what the caller expects
  // would fill the disk before the content could be checked.
  if (entry.Size > maxEntrySize_)
    throw EZipError(MessageOf(
        szipentrytoolarge, {EntryText(entry, fileName_), std::to_string(entry.Size), std::to_string(maxEntrySize_)}));

  // The callback must supply an output stream; a missing callback or a null stream stops the entry
  // before any data is read.
  if (!onCreateStream_) throw EZipError("No stream is opened.");
  std::unique_ptr<TStream> out = onCreateStream_(entry);
  if (!out) throw EZipError("No stream is opened.");
  TDeclaredSizeStream bounded(*out, entry, fileName_);

  bool complete = false;
  try {
    // Links and directories still get an output stream and are reported complete, but no data is
    // read and no CRC is checked for them.
    if (!entry.IsLink() && !entry.IsDirectory()) {
      std::uint32_t computed = 0;
      // Stored data: compressedSize bytes are copied unchanged while the CRC is computed over
      // them.
      if (method == 0) {
        std::vector<unsigned char> buffer(bufferSize_);
        std::uint32_t reg = 0xFFFFFFFFu;
        std::uint32_t left = compressedSize;
        while (left > 0) {
          const std::size_t chunk = std::min<std::size_t>(left, buffer.size());
          archive.ReadBuffer(buffer.data(), chunk);
          reg = CrcRegister(reg, buffer.data(), chunk);
          bounded.Write(buffer.data(), chunk);
          left -= static_cast<std::uint32_t>(chunk);
        }
        computed = ~reg;
      } else if (method == 8) {
        TInflater inflater(archive, bounded, bufferSize_);
        inflater.DeCompress();
        computed = inflater.Crc32Val();
      } else {
        throw EZipError(MessageOf(szipmethod, {std::to_string(method)}));
      }
      // The CRC is checked only after all output has been written; a mismatch lands in the catch
      // below, so the caller learns the output is incomplete.
      if (computed != entry.CRC32) throw EZipError(MessageOf(szipcrc, {entry.ArchiveFileName}));
    }
    complete = true;
  } catch (...) {
    if (onDoneStream_) onDoneStream_(std::move(out), entry, false);
    throw;
  }
  if (onDoneStream_) onDoneStream_(std::move(out), entry, complete);
}

// Fills entries_ from the central directory without extracting anything; the input stream is
// closed on return.
void TUnZipper::Examine() {
  std::unique_ptr<TStream> archive = OpenInput();
  ReadZipDirectory(*archive);
}

// Opens the input and rebuilds entries_, then extracts, in directory order, each entry that passes
// the name list and then onSelectEntry_, which also receives the entry's index.
void TUnZipper::UnZipAllFiles() {
  std::unique_ptr<TStream> archive = OpenInput();
  ReadZipDirectory(*archive);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    TFullZipFileEntry& entry = entries_[i];
    if (IsSelected(entry.ArchiveFileName) && (!onSelectEntry_ || onSelectEntry_(entry, i)))
      UnZipOneFile(*archive, entry);
  }
}

}  // namespace kiv
