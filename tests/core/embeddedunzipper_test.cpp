/*
 * Tests reading a ZIP archive appended to an executable: TUnEmbedder finds it and extracts named
 * entries as text lines, bytes or pictures. TUnZipper, TInflater, TZipFileEntry, UpdateCrc32,
 * TPicture and SplitLines are tested on their own. Archives come from fixture::BuildZip, which
 * takes ZipEntrySpec entries and an optional ZipSpec layout. That layout sets an executable
 * prefix, whether offsets count from the file start, and the archive comment. Errors are compared
 * through ErrorOf as "Class: message" text, letter for letter. TUnZipper is driven through hooks
 * for the input stream, entry selection by index, entry stream creation, and a done hook that
 * receives each stream with a completeness flag.
 */
#include "core/embeddedunzipper.h"

#include <gtest/gtest.h>

#include "core/unembed.h"
#include "core/zipfixture.h"
#include "platform/stream.h"

namespace kiv {
namespace {

using fixture::BuildZip;
using fixture::MakePng;
using fixture::TempDir;
using fixture::ZipEntrySpec;
using fixture::ZipSpec;

// Two lines with a final newline; ExtractText gives exactly two lines, with no empty last one.
const std::string kConf = "ProgramName=KIV-Treinamento\nBaseURL=http://h/cliente/kiv/current/win32\n";

// The field is a header ID of 1, a data length of 16 and 16 zero bytes, 2 + 2 + 16 = 20 bytes. A
// reader must skip local extra fields by their length to reach the data.
std::string Zip64LocalExtra() {
  std::string extra;
  fixture::Put16(extra, 0x0001);
  fixture::Put16(extra, 16);
  extra += std::string(16, '\0');
  return extra;  // 20 bytes, as some packers write into local headers
}

// Runs `body` and returns the exception's class and message, or "" when nothing was raised.
template <typename F>
std::string ErrorOf(F&& body) {
  // Only kiv Exception types are caught; any other exception leaves ErrorOf and fails the test.
  try {
    body();
  } catch (const Exception& e) {
    return e.ClassName() + ": " + e.Message();
  }
  return "";
}

struct PackageCase {
  const char* label;
  ZipSpec layout;
  bool zip64Extra;
};

// Every layout must yield the same two entries. The 777-byte prefix with file-start offsets moves
// all headers. A 65535-byte comment is the largest a 16-bit length allows. A comment holding an
// end-record signature plus 30 bytes must not be taken for the real end record.
TEST(UnEmbedder, ReadsPackagesWhateverTheirOffsetsCountFrom) {
  const std::string icon = MakePng(3, 2);
  const std::vector<PackageCase> cases = {
      {"offsets from the archive start", {}, false},
      {"offsets from the file start", {std::string(777, 'M'), true, "", ""}, false},
      {"no executable part", {"", false, "", ""}, false},
      {"short comment", {std::string(10, 'E'), false, "signed by the build", ""}, false},
      {"longest comment", {std::string(10, 'E'), false, std::string(65535, 'c'), ""}, false},
      {"comment holding an end-record signature",
       {"", true, std::string("PK\x05\x06", 4) + std::string(30, 'z'), ""},
       false},
      {"Zip64 extra field in local headers", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    std::vector<ZipEntrySpec> entries = {{"icon.png", icon}, {"launcher.conf", kConf}};
    if (c.zip64Extra)
      for (auto& e : entries) e.localExtra = Zip64LocalExtra();
    const std::string path = dir.File("kiv-launcher.exe", BuildZip(entries, c.layout));
    TUnEmbedder unEmbedder(path);
    const auto lines = unEmbedder.ExtractText("launcher.conf");
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines,
              (std::vector<std::string>{"ProgramName=KIV-Treinamento", "BaseURL=http://h/cliente/kiv/current/win32"}));
    const auto picture = unEmbedder.ExtractPicture("icon.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Height(), 2);
    EXPECT_EQ(picture->Bytes(), icon);
  }
}

// Any bytes after the archive, even one newline, make it unfindable, as does a file shorter than
// the 22-byte end record.
TEST(UnEmbedder, ArchiveThatCannotBeFound) {
  const std::string good = BuildZip({{"launcher.conf", kConf}});
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"executable without archive", std::string(100000, 'x')},
      {"empty file", ""},
      {"shorter than an end record", "PK\x05\x06"},
      {"signature block appended after the archive", good + std::string(4096, '\x30')},
      {"one byte appended", good + "\n"},
  };
  for (const auto& [label, content] : cases) {
    SCOPED_TRACE(label);
    TempDir dir;
    const std::string path = dir.File("p.exe", content);
    EXPECT_EQ(ErrorOf([&] { TUnEmbedder(path).ExtractText("launcher.conf"); }),
              "EZipError: Embedded ZIP file not Found");
  }
}

TEST(UnEmbedder, MissingExecutableNamesThePath) {
  TempDir dir;
  const std::string path = dir.Path("absent.exe");
  const std::string error = ErrorOf([&] { TUnEmbedder(path).ExtractText("launcher.conf"); });
  // The open error names the missing path in its message.
  EXPECT_EQ(error.rfind("EFOpenError: ", 0), 0u) << error;
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

// Names match case-insensitively but only whole, so "conf/launcher.conf" is no match for
// "launcher.conf".
TEST(UnEmbedder, SelectionIgnoresCaseAndMatchesWholeNames) {
  TempDir dir;
  const std::string path = dir.File("p.exe", BuildZip({
                                                 {"conf/launcher.conf", "A=nested"},
                                                 {"splash.png", "first"},
                                                 {"launcher.conf", "A=top"},
                                                 {"SPLASH.PNG", "second"},
                                             }));
  TUnEmbedder unEmbedder(path);
  EXPECT_EQ(unEmbedder.ExtractText("LAUNCHER.CONF"), (std::vector<std::string>{"A=top"}));
  // Both spellings match; the one later in the central directory remains.
  EXPECT_EQ(unEmbedder.ExtractBytes("splash.png"), "second");
  // An absent entry is no error: text gives nullopt and a picture gives nullptr.
  EXPECT_EQ(unEmbedder.ExtractText("absent.conf"), std::nullopt);
  EXPECT_EQ(unEmbedder.ExtractPicture("welcome.png"), nullptr);
}

TEST(UnEmbedder, EmptyArchiveAndDirectoryEntries) {
  TempDir dir;
  const std::string empty = dir.File("empty.exe", BuildZip({}));
  // An archive with no entries also gives nullopt rather than an error.
  EXPECT_EQ(TUnEmbedder(empty).ExtractText("launcher.conf"), std::nullopt);

  ZipEntrySpec folder{"launcher.conf/", "ignored data", 0};
  const std::string withFolder = dir.File("folder.exe", BuildZip({folder}));
  // A name ending in "/" is a folder: its "ignored data" is not read, and it yields no lines.
  EXPECT_EQ(TUnEmbedder(withFolder).ExtractText("launcher.conf/"), std::vector<std::string>{});
}

TEST(UnEmbedder, StoredEntriesAndLineBreaks) {
  TempDir dir;
  const std::string path =
      dir.File("p.exe", BuildZip({{"launcher.conf", "a=1\r\nb=2\rc=3\n\nd=4\r\n", 0}, {"empty.txt", "", 0}}));
  TUnEmbedder unEmbedder(path);
  // "\r\n", a lone "\r" and a lone "\n" each end one line; the blank line stays, and the final
  // break adds no empty line.
  EXPECT_EQ(unEmbedder.ExtractText("launcher.conf"), (std::vector<std::string>{"a=1", "b=2", "c=3", "", "d=4"}));
  EXPECT_EQ(unEmbedder.ExtractText("empty.txt"), std::vector<std::string>{});
}

// A stored entry with a wrong CRC fails like a deflated one, so the CRC is checked for both
// methods. Method 12 is reported by its number.
TEST(UnEmbedder, DamagedEntries) {
  const std::string text(3000, 'k');
  ZipEntrySpec altered{"launcher.conf", text};
  altered.deflateAsStoredBlocks = true;
  // Level 0 writes stored blocks whose last bytes are the raw text, so flipping one of them still
  // decodes and only the CRC check catches it.
  altered.compressed = fixture::RawDeflate(text, 0);
  altered.compressed[altered.compressed.size() - 10] ^= 0x01;  // one data byte changed

  ZipEntrySpec badBlock{"launcher.conf", text};
  badBlock.compressed = std::string("\xFF\xFF\xFF\xFF", 4);  // block type 3 does not exist

  ZipEntrySpec wrongCrc{"launcher.conf", "A=1", 8};
  wrongCrc.crc = 0x12345678;
  ZipEntrySpec storedWrongCrc{"launcher.conf", "A=1", 0};
  storedWrongCrc.crc = 0x12345678;
  ZipEntrySpec bzip2{"launcher.conf", "A=1", 12};

  const std::vector<std::tuple<const char*, ZipEntrySpec, std::string>> cases = {
      {"altered Deflate data", altered, "EZipError: Invalid CRC checksum while unzipping launcher.conf"},
      {"invalid Deflate block", badBlock, "EDecompressionError: Decompression error: invalid block type"},
      {"wrong CRC", wrongCrc, "EZipError: Invalid CRC checksum while unzipping launcher.conf"},
      {"stored entry with wrong CRC", storedWrongCrc, "EZipError: Invalid CRC checksum while unzipping launcher.conf"},
      {"unsupported method", bzip2, "EZipError: Unsupported compression format 12"},
  };
  for (const auto& [label, entry, expected] : cases) {
    SCOPED_TRACE(label);
    TempDir dir;
    const std::string path = dir.File("p.exe", BuildZip({entry}));
    EXPECT_EQ(ErrorOf([&] { TUnEmbedder(path).ExtractText("launcher.conf"); }), expected);
  }
}

TEST(UnEmbedder, CutOffDeflateStream) {
  // The archive ends inside the Deflate data: the inflater runs into the end of the file.
  std::string text;
  std::uint32_t seed = 12345;
  // A linear congruential sequence gives 5000 letters that Deflate cannot shrink much, so cutting
  // at 1000 bytes lands inside the compressed data.
  for (int i = 0; i < 5000; ++i) text += static_cast<char>('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26);
  const std::string zip = BuildZip({{"launcher.conf", text}}, {"", false, "", ""});
  TMemoryStream cut(zip.substr(0, 1000));
  TMemoryStream out;
  // 30 bytes of fixed local header plus the 13 bytes of "launcher.conf"; no prefix or extra field
  // lies before them.
  cut.Seek(30 + 13);  // local header and name
  TInflater inflater(cut, out, 16384);
  EXPECT_THROW(inflater.DeCompress(), EDecompressionError);
}

TEST(UnEmbedder, CorruptDirectoryNamesTheArchive) {
  TempDir dir;
  std::string zip = BuildZip({{"launcher.conf", kConf}});
  // Claim one byte more of central directory: the computed base moves and the
  // header found there has no valid signature.
  const std::size_t end = zip.size() - 22;
  zip[end + 12] = static_cast<char>(zip[end + 12] + 1);
  const std::string path = dir.File("p.exe", zip);
  EXPECT_EQ(ErrorOf([&] { TUnEmbedder(path).ExtractText("launcher.conf"); }), "EZipError: Corrupt ZIP file " + path);

  // More entries counted than present: the second header would run past the end of the file.
  std::string more = BuildZip({{"launcher.conf", kConf}});
  // Offset 8 holds the low byte of the entry count; a count of 2 makes the reader read a second
  // header past the file's end.
  more[more.size() - 22 + 8] = 2;
  const std::string path2 = dir.File("q.exe", more);
  EXPECT_EQ(ErrorOf([&] { TUnEmbedder(path2).ExtractText("launcher.conf"); }), "EReadError: Stream read error");

  // A directory size reaching before the start of the file.
  std::string before = BuildZip({{"launcher.conf", kConf}}, {"", false, "", ""});
  // Offset 15 is the top byte of the directory size, so the size becomes nearly 2 GiB and reaches
  // before the file's start.
  before[before.size() - 22 + 15] = '\x7F';
  const std::string path3 = dir.File("r.exe", before);
  EXPECT_EQ(ErrorOf([&] { TUnEmbedder(path3).ExtractText("launcher.conf"); }), "EZipError: Corrupt ZIP file " + path3);
}

TEST(UnZipper, ExamineListsEntriesWithoutExtracting) {
  TempDir dir;
  // OS 3 keeps the Unix mode in the top 16 bits: 0120777 is a symbolic link with permissions 777.
  // The check on Attributes shows the reader shifts the mode down.
  ZipEntrySpec link{"bin/current", "target", 0, std::nullopt, 3, 0120777u << 16};
  const std::string path =
      dir.File("a.kivzip", BuildZip({{"a.txt", "alpha"}, {"sub/", "", 0}, link}, {"", false, "", ""}));
  TUnZipper zipper;
  zipper.SetFileName(path);
  int created = 0;
  zipper.SetOnCreateStream([&](const TFullZipFileEntry&) {
    ++created;
    return std::make_unique<TMemoryStream>();
  });
  // Examine reads only the central directory: the create hook is never called.
  zipper.Examine();
  EXPECT_EQ(created, 0);
  ASSERT_EQ(zipper.Entries().size(), 3u);
  EXPECT_EQ(zipper.Entries()[0].ArchiveFileName, "a.txt");
  EXPECT_EQ(zipper.Entries()[0].Size, 5u);
  EXPECT_TRUE(zipper.Entries()[1].IsDirectory());
  EXPECT_TRUE(zipper.Entries()[2].IsLink());
  EXPECT_EQ(zipper.Entries()[2].Attributes, 0120777u);
}

// The done hook owns each stream it receives and is called even for the entry that fails. The bad
// CRC on b.txt ends the run after handing over "beta" as incomplete, so c.txt is never reached.
TEST(UnZipper, DoneHookTakesEveryStreamAndLearnsAboutFailures) {
  TempDir dir;
  ZipEntrySpec bad{"b.txt", "beta", 8};
  bad.crc = 1;
  const std::string path = dir.File("a.kivzip", BuildZip({{"a.txt", "alpha"}, bad, {"c.txt", "gamma"}}));
  TUnZipper zipper;
  zipper.SetFileName(path);
  zipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  std::vector<std::pair<std::string, bool>> done;
  zipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete) {
    done.emplace_back(entry.ArchiveFileName + "=" + static_cast<TMemoryStream&>(*stream).Data(), complete);
  });
  EXPECT_THROW(zipper.UnZipAllFiles(), EZipError);
  EXPECT_EQ(done, (std::vector<std::pair<std::string, bool>>{{"a.txt=alpha", true}, {"b.txt=beta", false}}));
}

TEST(UnZipper, EntriesThatBetrayTheirDirectoryAreRefused) {
  // All-zero data compresses so well that 1 MiB fits in a small archive but far exceeds the
  // declared 1000 bytes.
  const std::string zeros(1 << 20, '\0');  // 1 MiB, about 1 KiB once deflated
  ZipEntrySpec renamed{"a.txt", "alpha"};
  renamed.localName = "extra.dll";
  ZipEntrySpec bomb{"a.txt", zeros};
  bomb.declaredSize = 1000;
  ZipEntrySpec storedBomb{"a.txt", zeros, 0};
  storedBomb.declaredSize = 1000;
  ZipEntrySpec emptyBomb{"a.txt", zeros};
  emptyBomb.declaredSize = 0;
  const std::vector<std::tuple<const char*, ZipEntrySpec, std::string>> cases = {
      {"local header names another file", renamed, "tem outro nome no cabeçalho local: \"extra.dll\""},
      {"Deflate data past the declared size", bomb, "passa do tamanho declarado de 1000 bytes"},
      {"stored data past the declared size", storedBomb, "passa do tamanho declarado de 1000 bytes"},
      {"any data where none is declared", emptyBomb, "passa do tamanho declarado de 0 bytes"},
  };
  for (const auto& [label, entry, reason] : cases) {
    SCOPED_TRACE(label);
    TempDir dir;
    const std::string path = dir.File("a.kivzip", BuildZip({entry}));
    TUnZipper zipper;
    zipper.SetFileName(path);
    zipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
    std::size_t written = 0;
    int done = 0;
    zipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry&, bool complete) {
      ++done;
      written = static_cast<TMemoryStream&>(*stream).Data().size();
      EXPECT_FALSE(complete);
    });
    EXPECT_EQ(ErrorOf([&] { zipper.UnZipAllFiles(); }),
              "EZipError: A entrada \"a.txt\" do arquivo compactado " + path + " " + reason);
    // A renamed entry is refused before its stream is asked for.
    EXPECT_EQ(done, entry.localName ? 0 : 1);
    // Writing stops at the declared size, so the stream never holds more bytes than declared; the
    // renamed entry writes nothing.
    EXPECT_LE(written, entry.declaredSize.value_or(0));
  }
}

TEST(UnZipper, EntryDeclaredAboveTheLimitIsRefusedBeforeAByteIsWritten) {
  // 3 GiB declared in a few bytes of Deflate: by default nothing this large is
  // extracted, and a caller may set a lower limit.
  ZipEntrySpec huge{"big.bin", std::string(100, 'x')};
  // 3u << 30 = 3221225472 bytes, above the default limit of 1073741824 (1 GiB).
  huge.declaredSize = 3u << 30;
  const std::string zip = BuildZip({{"small.txt", std::string(50, 's')}, huge});
  const std::vector<std::tuple<const char*, std::optional<std::uint32_t>, std::string>> cases = {
      {"default limit", std::nullopt,
       "big.bin\" do arquivo compactado a.kivzip declara 3221225472 bytes, acima do limite de 1073741824 bytes por "
       "entrada"},
      {"limit set below the first entry", 40u,
       "small.txt\" do arquivo compactado a.kivzip declara 50 bytes, acima do limite de 40 bytes por entrada"},
  };
  for (const auto& [label, limit, reason] : cases) {
    SCOPED_TRACE(label);
    TUnZipper zipper;
    // The input comes from the hook, so "a.kivzip" only names the archive in messages.
    zipper.SetFileName("a.kivzip");
    if (limit) zipper.SetMaxEntrySize(*limit);
    zipper.SetOnOpenInputStream([&] { return std::make_unique<TMemoryStream>(zip); });
    std::vector<std::string> created;
    zipper.SetOnCreateStream([&](const TFullZipFileEntry& entry) {
      created.push_back(entry.ArchiveFileName);
      return std::make_unique<TMemoryStream>();
    });
    EXPECT_EQ(ErrorOf([&] { zipper.UnZipAllFiles(); }), "EZipError: A entrada \"" + reason);
    // The limit is checked per entry just before its stream is created. With the default,
    // small.txt is created first; with 40, small.txt's 50 bytes are refused and nothing is
    // created.
    EXPECT_EQ(created, limit ? std::vector<std::string>{} : std::vector<std::string>{"small.txt"});
  }
}

TEST(UnZipper, DataDescriptorsAndSelectionByIndex) {
  // Streaming packers leave CRC and sizes of the local header 0: the central
  // directory's declared size and CRC hold.
  ZipEntrySpec streamed{"a.txt", std::string(50000, 'a')};
  streamed.dataDescriptor = true;
  const std::string zip = BuildZip({streamed, {"b.txt", "first"}, {"b.txt", "second"}});
  TUnZipper zipper;
  zipper.SetOnOpenInputStream([&] { return std::make_unique<TMemoryStream>(zip); });
  zipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  std::vector<std::string> done;
  zipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete) {
    EXPECT_TRUE(complete);
    EXPECT_EQ(entry.Size, static_cast<TMemoryStream&>(*stream).Data().size());
    done.push_back(entry.ArchiveFileName + "=" + static_cast<TMemoryStream&>(*stream).Data().substr(0, 6));
  });
  // Index 1 is the first of the two b.txt entries, so only "second" is extracted for that name.
  zipper.SetOnSelectEntry([](const TFullZipFileEntry&, std::size_t index) { return index != 1; });
  zipper.UnZipAllFiles();
  EXPECT_EQ(done, (std::vector<std::string>{"a.txt=aaaaaa", "b.txt=second"}));
}

// Both an input stream hook and an entry stream hook are needed; lacking either, the run raises
// before any work.
TEST(UnZipper, RunWithoutStreams) {
  TUnZipper zipper;
  EXPECT_EQ(ErrorOf([&] { zipper.UnZipAllFiles(); }), "EZipError: No stream is opened.");
  zipper.SetOnOpenInputStream([] { return std::make_unique<TMemoryStream>(BuildZip({{"a", "b"}})); });
  EXPECT_EQ(ErrorOf([&] { zipper.UnZipAllFiles(); }), "EZipError: No stream is opened.");  // no entry stream hook
  zipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  EXPECT_EQ(ErrorOf([&] { zipper.UnZipAllFiles(); }), "");
}

// For OS 0 the DOS attribute bits decide: 0x10 marks a folder and 0x400 a reparse point taken as a
// link. For OS 3 the Unix type bits decide: 0x4000 folder, 0xA000 link, 0x8000 file. Nonzero
// attributes of these two systems outweigh a trailing slash. Zero attributes, or OS 11, leave the
// trailing "/" or "\" to decide.
TEST(ZipEntry, LinkAndDirectoryTests) {
  struct Case {
    std::uint8_t os;
    std::uint32_t attributes;
    const char* name;
    bool link;
    bool directory;
  };
  const Case cases[] = {
      {0, 0x10, "d", false, true},   {0, 0x400, "l", true, false},  {0, 0x20, "f/", false, false},
      {3, 0x41ED, "d", false, true}, {3, 0xA1FF, "l", true, false}, {3, 0x81A4, "f/", false, false},
      {0, 0, "f/", false, true},     {0, 0, "f\\", false, true},    {0, 0, "f", false, false},
      {11, 0x10, "f", false, false}, {11, 0x10, "f/", false, true},
  };
  for (const auto& c : cases) {
    TZipFileEntry entry;
    entry.OS = c.os;
    entry.Attributes = c.attributes;
    entry.ArchiveFileName = c.name;
    EXPECT_EQ(entry.IsLink(), c.link) << int(c.os) << " " << c.attributes << " " << c.name;
    EXPECT_EQ(entry.IsDirectory(), c.directory) << int(c.os) << " " << c.attributes << " " << c.name;
  }
}

TEST(ZipCrc, KnownValues) {
  // 0xCBF43926 is the standard CRC-32 check value for "123456789".
  EXPECT_EQ(UpdateCrc32(0, "123456789", 9), 0xCBF43926u);
  // Feeding the running CRC back in gives the same result as one call, so data may be hashed in
  // pieces; no data from 0 stays 0.
  EXPECT_EQ(UpdateCrc32(UpdateCrc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
  EXPECT_EQ(UpdateCrc32(0, "", 0), 0u);
}

TEST(Picture, DecodesPngAndRejectsOtherData) {
  const TPicture picture(MakePng(4, 3));
  ASSERT_EQ(picture.Pixels().size(), 4u * 3u * 4u);
  // Pixels are RGBA, row by row: (y * width + x) * 4 = (2 * 4 + 3) * 4 = 44.
  const std::size_t at = (2 * 4 + 3) * 4;  // x 3, y 2
  EXPECT_EQ(picture.Pixels()[at], 3);
  EXPECT_EQ(picture.Pixels()[at + 1], 2);
  EXPECT_EQ(picture.Pixels()[at + 2], 7);
  EXPECT_EQ(picture.Pixels()[at + 3], 200);
  std::string cut = MakePng(4, 3);
  cut.resize(cut.size() / 2);
  for (const std::string& bad : {std::string(), std::string("GIF89a not really"), cut})
    EXPECT_THROW(TPicture{bad}, EInvalidGraphic);
}

TEST(SplitLines, BreaksAtCrLfAndCrLf) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\n", {""}},
      {"a\r\nb", {"a", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\rb\r", {"a", "", "b"}},
      {" x = y \t", {" x = y \t"}},
  };
  // "\r\n" is one break but "\n\r" is two, and a lone "\r" breaks too. A last break adds no empty
  // line, and spaces and tabs are kept.
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines) << text;
}

}  // namespace
}  // namespace kiv
