#pragma once
// Small ZIP packages for the archive reader's tests, written byte by byte so a
// test can shape every field: offsets counted from the archive or from the file
// start, comments, bytes after the archive, stored entries, damaged data, and
// hostile entries (another local name, data larger than declared, links).

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace kiv::fixture {

struct ZipEntrySpec {
  ZipEntrySpec(std::string name_, std::string data_, std::uint16_t method_ = 8,
               std::optional<std::uint32_t> crc_ = std::nullopt, std::uint8_t host_ = 0, std::uint32_t attributes_ = 0)
      : name(std::move(name_)),
        data(std::move(data_)),
        method(method_),
        crc(crc_),
        host(host_),
        attributes(attributes_) {}

  std::string name;
  std::string data;
  std::uint16_t method = 8;                   // 0 stored, 8 Deflate, anything else as given
  std::optional<std::uint32_t> crc;           // default: the true CRC-32 of data
  std::uint8_t host = 0;                      // high byte of version-made-by
  std::uint32_t attributes = 0;               // external attributes as stored
  std::string localExtra;                     // extra field of the local header
  std::string compressed;                     // raw compressed bytes instead of deflating data
  bool deflateAsStoredBlocks = false;         // Deflate level 0: the data appears verbatim
  std::optional<std::string> localName;       // the local header's name, when it differs
  std::optional<std::uint32_t> declaredSize;  // uncompressed size in both headers instead of the data's
  bool dataDescriptor = false;                // local header with CRC and sizes 0, a data descriptor after the data
};

struct ZipSpec {
  std::string prefix = std::string(1000, 'X');  // stands for the executable part
  bool offsetsFromFileStart = false;
  std::string comment;
  std::string trailer;  // bytes after the end record and its comment
};

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline std::string RawDeflate(const std::string& data, int level = Z_BEST_COMPRESSION) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline std::uint32_t Crc(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline std::string BuildZip(const std::vector<ZipEntrySpec>& entries, const ZipSpec& layout = {}) {
  std::string archive;
  std::string directory;
  const std::uint32_t base = layout.offsetsFromFileStart ? static_cast<std::uint32_t>(layout.prefix.size()) : 0;
  for (const auto& e : entries) {
    std::string body = e.compressed;
    if (body.empty() && e.method == 8) body = RawDeflate(e.data, e.deflateAsStoredBlocks ? 0 : Z_BEST_COMPRESSION);
    if (body.empty() && e.method != 8) body = e.data;
    const std::uint32_t crc = e.crc ? *e.crc : Crc(e.data);
    const auto size = e.declaredSize ? *e.declaredSize : static_cast<std::uint32_t>(e.data.size());
    const std::string localName = e.localName ? *e.localName : e.name;
    const std::uint16_t flags = e.dataDescriptor ? 0x0008 : 0;
    const auto offset = static_cast<std::uint32_t>(archive.size()) + base;
    Put32(archive, 0x04034B50);
    Put16(archive, 20);
    Put16(archive, flags);
    Put16(archive, e.method);
    Put32(archive, 0);
    Put32(archive, e.dataDescriptor ? 0 : crc);
    Put32(archive, e.dataDescriptor ? 0 : static_cast<std::uint32_t>(body.size()));
    Put32(archive, e.dataDescriptor ? 0 : size);
    Put16(archive, static_cast<std::uint32_t>(localName.size()));
    Put16(archive, static_cast<std::uint32_t>(e.localExtra.size()));
    archive += localName + e.localExtra + body;
    if (e.dataDescriptor) {
      Put32(archive, 0x08074B50);
      Put32(archive, crc);
      Put32(archive, static_cast<std::uint32_t>(body.size()));
      Put32(archive, size);
    }

    Put32(directory, 0x02014B50);
    Put16(directory, (static_cast<std::uint32_t>(e.host) << 8) | 20);
    Put16(directory, 20);
    Put16(directory, flags);
    Put16(directory, e.method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, static_cast<std::uint32_t>(body.size()));
    Put32(directory, size);
    Put16(directory, static_cast<std::uint32_t>(e.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, e.attributes);
    Put32(directory, offset);
    directory += e.name;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(archive.size()) + base;
  archive += directory;
  Put32(archive, 0x06054B50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put16(archive, static_cast<std::uint32_t>(entries.size()));
  Put32(archive, static_cast<std::uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, static_cast<std::uint32_t>(layout.comment.size()));
  archive += layout.comment;
  return layout.prefix + archive + layout.trailer;
}

// A valid PNG of width x height RGBA pixels, each pixel (x, y, 7, 200).
inline std::string MakePng(std::uint32_t width, std::uint32_t height) {
  auto chunk = [](std::string& out, const char* type, const std::string& data) {
    std::string be;
    for (int s = 24; s >= 0; s -= 8) be += static_cast<char>((data.size() >> s) & 0xFF);
    out += be;
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    const std::uint32_t crc = Crc(typed);
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((crc >> s) & 0xFF);
  };
  auto be32 = [](std::uint32_t v) {
    std::string s;
    for (int k = 24; k >= 0; k -= 8) s += static_cast<char>((v >> k) & 0xFF);
    return s;
  };
  std::string raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (std::uint32_t x = 0; x < width; ++x) {
      raw += static_cast<char>(x & 0xFF);
      raw += static_cast<char>(y & 0xFF);
      raw += static_cast<char>(7);
      raw += static_cast<char>(200);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string zdata(size, '\0');
  compress(reinterpret_cast<Bytef*>(zdata.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           static_cast<uLong>(raw.size()));
  zdata.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr = be32(width) + be32(height);
  ihdr += static_cast<char>(8);  // bit depth
  ihdr += static_cast<char>(6);  // RGBA
  ihdr += std::string(3, '\0');
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", zdata);
  chunk(png, "IEND", "");
  return png;
}

// A unique folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  std::string File(const std::string& name, const std::string& content) const {
    testsupport::WriteFile(folder_.Path() / name, content);
    return Path(name);
  }
  std::string Path(const std::string& name) const { return (folder_.Path() / name).string(); }

 private:
  testsupport::TTempFolder folder_{"core"};
};

}  // namespace kiv::fixture
