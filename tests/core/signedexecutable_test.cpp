#include "core/signedexecutable.h"

#include <gtest/gtest.h>

#include "core/embeddedunzipper.h"
#include "core/unembed.h"
#include "core/zipfixture.h"

namespace kiv {
namespace {

using fixture::BuildZip;
using fixture::Put16;
using fixture::Put32;
using fixture::TempDir;
using fixture::ZipSpec;

const std::string kConf = "ProgramName=KIV\nBaseURL=http://h/kiv\n";

// The headers of a PE file as far as a signing tool reads them, with the
// security directory entry at `*securityAt` (patched by Sign).
std::string PeHeaders(bool pe32Plus, std::size_t* securityAt) {
  std::string file = "MZ";
  file.resize(0x3C, '\0');
  Put32(file, 0x80);  // e_lfanew
  file.resize(0x80, '\0');
  file += std::string("PE\0\0", 4);
  const std::uint16_t optionalSize = pe32Plus ? 240 : 224;
  Put16(file, pe32Plus ? 0x8664 : 0x14C);  // machine
  Put16(file, 0);                          // sections
  file += std::string(12, '\0');
  Put16(file, optionalSize);
  Put16(file, 0x22);  // characteristics
  const std::size_t optional = file.size();
  Put16(file, pe32Plus ? 0x20B : 0x10B);
  file.resize(optional + (pe32Plus ? 108 : 92), '\0');
  Put32(file, 16);  // NumberOfRvaAndSizes
  *securityAt = file.size() + 4 * 8;
  file.resize(optional + optionalSize, '\0');
  file.resize(1024, '\0');
  return file;
}

// Appends a certificate table after `padding` zero bytes and points the security directory at it.
std::string Sign(std::string file, std::size_t securityAt, std::size_t padding, std::size_t tableSize = 1448) {
  file += std::string(padding, '\0');
  std::string entry;
  Put32(entry, static_cast<std::uint32_t>(file.size()));
  Put32(entry, static_cast<std::uint32_t>(tableSize));
  file.replace(securityAt, 8, entry);
  file += std::string(tableSize, '\x30');
  return file;
}

TEST(SignedExecutable, ArchiveIsFoundBeforeTheCertificateTable) {
  struct Case {
    const char* label;
    bool pe32Plus;
    bool offsetsFromFileStart;
    std::size_t padding;
  };
  const Case cases[] = {
      {"PE32+, no padding", true, false, 0},
      {"PE32+, 5 bytes of padding", true, false, 5},
      {"PE32, 7 bytes of padding", false, false, 7},
      {"PE32+, offsets from the file start", true, true, 3},
      {"PE32, offsets from the file start", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::size_t securityAt = 0;
    const std::string headers = PeHeaders(c.pe32Plus, &securityAt);
    const std::string package = headers + BuildZip({{"launcher.conf", kConf}}, ZipSpec{"", false, "", ""});
    std::string whole = BuildZip({{"launcher.conf", kConf}}, ZipSpec{headers, c.offsetsFromFileStart, "", ""});
    const std::string signedFile = Sign(c.offsetsFromFileStart ? whole : package, securityAt, c.padding);
    TempDir dir;
    const std::string path = dir.File("signed.exe", signedFile);
    const auto config = TUnEmbedder(path).ExtractBytes("launcher.conf");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(*config, kConf);

    TMemoryStream stream(signedFile);
    const TCertificateTable table = FindCertificateTable(stream);
    EXPECT_EQ(table.Size, 1448);
    EXPECT_EQ(table.Offset + table.Size, static_cast<std::int64_t>(signedFile.size()));
  }
}

TEST(SignedExecutable, FilesWithoutAUsableTableReadFromTheirEnd) {
  std::size_t securityAt = 0;
  const std::string headers = PeHeaders(true, &securityAt);
  const std::string zip = BuildZip({{"launcher.conf", kConf}}, ZipSpec{"", false, "", ""});
  // A table that is not last: what follows it is read as before (here: an archive).
  std::string tableInside = Sign(headers, securityAt, 0, 64) + zip;
  // A table pointing past the end of the file is no table.
  std::string pastEnd = headers + zip;
  std::string entry;
  Put32(entry, 0x7FFFFF00);
  Put32(entry, 64);
  pastEnd.replace(securityAt, 8, entry);
  const std::pair<const char*, std::string> cases[] = {
      {"unsigned PE", headers + zip},
      {"table not at the end", tableInside},
      {"table past the end", pastEnd},
      {"no PE at all", std::string(300, 'M') + zip},
  };
  for (const auto& [label, content] : cases) {
    SCOPED_TRACE(label);
    TMemoryStream stream(content);
    EXPECT_EQ(AppendedArchiveEnd(stream), static_cast<std::int64_t>(content.size()));
    TempDir dir;
    EXPECT_EQ(TUnEmbedder(dir.File("p.exe", content)).ExtractBytes("launcher.conf"), kConf);
  }
  // Non-zero bytes between the archive and the table are not padding.
  TempDir dir;
  const std::string junk = Sign(headers + zip + "junk", securityAt, 0);
  EXPECT_THROW(TUnEmbedder(dir.File("j.exe", junk)).ExtractBytes("launcher.conf"), EZipError);
}

TEST(SignedExecutable, HeadersCutShortAreNoTable) {
  std::size_t securityAt = 0;
  const std::string headers = PeHeaders(true, &securityAt);
  for (std::size_t size : {std::size_t{0}, std::size_t{2}, std::size_t{0x3E}, std::size_t{0x84}, securityAt + 4}) {
    SCOPED_TRACE(size);
    TMemoryStream stream(headers.substr(0, size));
    EXPECT_FALSE(FindCertificateTable(stream).Present());
  }
}

}  // namespace
}  // namespace kiv
