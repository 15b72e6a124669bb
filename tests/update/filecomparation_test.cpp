/*
 * Tests the hash-list and path rules the updater relies on: reading and writing SHA1SUMS lines,
 * the launcher-version check, ignore patterns and masks, the Windows-name and path-safety checks,
 * and the comparison that sorts a remote list against a local folder. TempDir gives each test its
 * own folder to write lists and files into. CompareTest gathers the four lists CompareFileHashes
 * fills and every progress report, so both the sorting and the order and values of the reports can
 * be checked. Where letter case or separators depend on the platform, the expected answer is taken
 * from the platform itself (PathDelim, FileNameKey) rather than fixed.
 */
#include "update/filecomparation.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// Gives one test a folder of its own under a TTempFolder, with a way to write files into it.
class TempDir {
 public:
  const std::string& path() const { return folder_.Utf8(); }
  // Creates or overwrites one file below the folder and returns its full path, which the tests
  // hand straight to the reader under test.
  std::string Write(const std::string& relative, const std::string& content) const {
    testsupport::WriteFile(path(), relative, content);
    return JoinPath(path(), relative);
  }

 private:
  testsupport::TTempFolder folder_{"cmp"};
};

// Hex SHA-1 of "a": a valid 40-character digest, so the list lines below differ only in what
// follows it, and every loaded entry must carry this same digest.
const std::string kDigestA = SHA1ToHex(SHA1OfBuffer("a"));

TEST(LoadFileHashList, LinesAndTheirEnds) {
  const std::string upper = "86F7E437FAA5A7FCE15D1DDCB9EAEAEA377667B8";  // SHA-1 of "a"
  // result is what LoadFileHashList returns; entries is what the list must hold afterwards even
  // when it returns false, so entries read before a bad line stay in it.
  const struct {
    const char* name;
    std::string text;
    bool result;
    std::vector<std::pair<std::string, std::string>> entries;  // path, archive
  } cases[] = {
      {"LF and CR LF, marker",
       kDigestA + "  a.txt\r\n" + kDigestA + " *lib/x.jar@kiv@lib/l.kivzip\n",
       true,
       {{"a.txt", ""}, {"lib/x.jar", "lib/l.kivzip"}}},
      {"upper-case digest", upper + "  a.txt", true, {{"a.txt", ""}}},
      {"marker at column 43", kDigestA + "  @kiv@pack.kivzip\n", true, {{"", "pack.kivzip"}}},
      {"blanks belong to the path", kDigestA + "   spaced name \n", true, {{" spaced name ", ""}}},
      {"empty line after the last", kDigestA + "  a.txt\n\n", false, {{"a.txt", ""}}},
      {"html page", "<html>\n" + kDigestA + "  a.txt\n", false, {}},
      {"short line", kDigestA.substr(0, 39) + "\n", false, {}},
      {"same path twice", kDigestA + "  a\n" + kDigestA + "  a\n", true, {{"a", ""}, {"a", ""}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("SHA1SUMS", c.text);
    // Starts with a stale entry so each case also shows the list is replaced rather than appended
    // to: the html case ends with no entries at all.
    TFileHashList list{TFileHash{"stale", {}, ""}};
    EXPECT_EQ(LoadFileHashList(file, list), c.result);
    ASSERT_EQ(list.size(), c.entries.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].FileName, c.entries[i].first);
      EXPECT_EQ(list[i].Archive, c.entries[i].second);
      EXPECT_EQ(list[i].Digest, SHA1OfBuffer("a"));
    }
  }
  // A file that does not exist is a failed load as well.
  TFileHashList list;
  EXPECT_FALSE(LoadFileHashList(JoinPath(dir.path(), "missing"), list));
}

TEST(ReadFileHashList, TellsTrailingEmptyLinesFromAMalformedList) {
  TempDir dir;
  TFileHashList list;
  EXPECT_EQ(ReadFileHashList(dir.Write("l", kDigestA + "  a\n\r\n\n"), list).End, THashListEnd::TrailingEmptyLines);
  const THashListReading malformed = ReadFileHashList(dir.Write("l", kDigestA + "  a\n\n" + kDigestA + "  b\n"), list);
  EXPECT_EQ(malformed.End, THashListEnd::Malformed);
  EXPECT_EQ(malformed.FailedLine, 2u);
  // An absent file is told apart from both.
  EXPECT_EQ(ReadFileHashList(JoinPath(dir.path(), "none"), list).End, THashListEnd::Unreadable);
}

TEST(ReadFileHashList, UTF8OrTheWindowsCodePage) {
  // kivpublish writes UTF-8; older publishing tools wrote the Windows code page.
  const struct {
    const char* name;
    std::string path;      // as the file holds it
    std::string expected;  // as the launcher reads it
  } cases[] = {
      {"UTF-8", "conf/configura\xC3\xA7\xC3\xA3o.xml", "conf/configuração.xml"},
      {"Windows-1252", "conf/configura\xE7\xE3o.xml", "conf/configuração.xml"},
      {"Windows-1252, signs of 0x80-0x9F", "pre\xE7o \x80 \x96 \x81.txt", "preço € – \xC2\x81.txt"},
  };
  TempDir dir;
  TFileHashList list;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The non-ASCII path sits on the second line, after a plain ASCII one, so the encoding cannot
    // be settled from the first line alone; both lines end in CR LF.
    const std::string text = kDigestA + "  plain.txt\r\n" + kDigestA + "  " + c.path + "\r\n";
    ASSERT_EQ(ReadFileHashList(dir.Write("SHA1SUMS", text), list).End, THashListEnd::Complete);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].FileName, "plain.txt");
    EXPECT_EQ(list[1].FileName, c.expected);
  }
  // A byte-order mark says UTF-8, and is no part of the first line.
  ASSERT_EQ(ReadFileHashList(dir.Write("SHA1SUMS", "\xEF\xBB\xBF" + kDigestA + "  s\xC3\xA3o.txt\n"), list).End,
            THashListEnd::Complete);
  EXPECT_EQ(list.at(0).FileName, "são.txt");
}

TEST(FormatFileHashLine, IsReadBackUnchanged) {
  const TFileHash entry{"app/lib/x.jar", SHA1OfBuffer("x"), "app/lib/libs.kivzip"};
  // Two blanks between digest and path, and the archive joined by the @kiv@ marker: the same form
  // the loader reads back in the first case above.
  EXPECT_EQ(FormatFileHashLine(entry), SHA1ToHex(entry.Digest) + "  app/lib/x.jar@kiv@app/lib/libs.kivzip");
}

// "launcherVersion" has 15 characters, so the version sits in columns 16 to 18: "1.0" there is
// current whatever follows, a shorter "1." is not, and any change to the prefix or its case fails.
// An empty file reads as not current, while a missing file throws.
TEST(IsLauncherVersionCurrent, ColumnsSixteenToEighteen) {
  const struct {
    const char* text;
    bool current;
  } cases[] = {{"launcherVersion1.0", true},
               {"launcherVersion1.0.3\nx", true},
               {"launcherVersion=1.0", false},
               {"LAUNCHERVERSION1.0", false},
               {"", false},
               {"launcherVersion1.1", false},
               {"xlauncherVersion1.0", false},
               {"launcherVersion1.", false}};
  TempDir dir;
  for (const auto& c : cases) EXPECT_EQ(IsLauncherVersionCurrent(dir.Write("VERSAOINFO", c.text)), c.current) << c.text;
  EXPECT_THROW(IsLauncherVersionCurrent(JoinPath(dir.path(), "missing")), Exception);
}

TEST(IsIgnored, PatternsOfTheShippedConfiguration) {
  // Folder patterns end in "/" and match from the top only, so "x/log/a.txt" stays; "*.log" is a
  // mask and matches in any folder and case. Paths with "\" match as if written with "/", and
  // "app\confx.txt" shows a folder pattern needs the separator after its name.
  const std::vector<std::string> patterns{"SHA1SUMS", "app/auth/", "app/bd/", "app/conf/", "log/", "*.log"};
  const struct {
    const char* path;
    bool ignored;
  } cases[] = {{"SHA1SUMS", true},          {"app\\conf\\proxy.properties", true},
               {"log\\launcher.log", true}, {"app\\tmp\\x.LOG", true},
               {"app\\confx.txt", false},   {"app/bd/db.fdb", true},
               {"x/log/a.txt", false}};
  for (const auto& c : cases) EXPECT_EQ(IsIgnored(c.path, patterns), c.ignored) << c.path;
  // A bare folder name without "/" covers only a file of that name at the top.
  EXPECT_TRUE(IsIgnored("log", {"log"}));
  EXPECT_FALSE(IsIgnored("log/a.txt", {"log"}));
  // "?" is a mask character only in a pattern with "*".
  EXPECT_FALSE(IsIgnored("a.txt", {"?.txt"}));
  EXPECT_TRUE(IsIgnored("a.txt", {"?.tx*"}));
}

TEST(IsIgnored, LetterCaseCountsNoMoreThanWindowsLetsIt) {
  // Windows opens saves\slot1.dat for Saves\slot1.dat: a pattern written in
  // another case must keep the user's file all the same.
  const TIgnoreList patterns{"Saves/", "SHA1SUMS", "Config.xml", "app/*.DB", "Dados ç/"};
  const struct {
    const char* path;
    bool ignored;
  } cases[] = {
      {"saves/slot1.dat", true}, {"SAVES\\slot1.dat", true},  {"sha1sums", true},
      {"config.XML", true},      {"App/Cache/x.db", true},      {"DADOS ç/a.txt", true},
      {"savesx/slot1.dat", false}, {"config.xml.bak", false}, {"app/x.dbf", false},
  };
  for (const auto& c : cases) EXPECT_EQ(patterns.Covers(c.path), c.ignored) << c.path;
  // Beyond ASCII the letters fold as the file system folds them: on Windows
  // "Ç" and "ç" name one file; elsewhere two.
  EXPECT_EQ(patterns.Covers("DADOS Ç/a.txt"), PathDelim == '\\');
}

TEST(MatchesMask, StarCrossesFoldersAndCaseIsIgnored) {
  // The star matches across "/" as well, so "*.jar" covers a jar at any depth, and a mask must
  // match the whole path: "abcd" fails "a*c".
  EXPECT_TRUE(MatchesMask("a/b/c.jar", "*.jar"));
  EXPECT_TRUE(MatchesMask("A/B.JAR", "a/*.jar"));
  EXPECT_TRUE(MatchesMask("abc", "a*b*c"));
  EXPECT_FALSE(MatchesMask("abcd", "a*c"));
  // A lone star covers even an empty path.
  EXPECT_TRUE(MatchesMask("", "*"));
  // Two characters cannot fill the three of "a?b", whatever "?" stands for here.
  EXPECT_FALSE(MatchesMask("ab", "a?b"));
}

// An empty reason means the name is fine. Device names count as a whole component or before a dot,
// and only with the digits these lists allow ("com10" and "lpt0.txt" pass); names ending in a dot
// or a blank, and the characters <, >, ", |, ? and *, are refused in any component and letter
// case.
TEST(WindowsNameReason, EndingsAndDeviceNamesInAnyComponentAndCase) {
  for (const char* fine :
       {"a.txt", "console.txt", "com10", "lpt0.txt", "com", "nul_x", "a.b.c", "auxiliar/x", "x/connect.h", ".hidden",
        "a b/c", "..a/b", "com\u2074", "conin", "conout$x", "x$/conin$y", "ação/preço.txt"})
    EXPECT_TRUE(WindowsNameReason(fine).Empty()) << fine;
  for (const char* refused :
       {"CON",       "con",           "nul.txt",   "aux.h",       "Com1.log", "LPT9",        "prn.tar.gz",  "dir/NUL",
        "con.d/x",   "a\\aux",        "PRN .txt",  "name.",       "name ",    "dir./x",      "dir /x",      "x/y.",
        "COM\u00b9", "com\u00b2.txt", "lpt\u00b3", "LPT\u00b9/x", "CONIN$",   "conout$.log", "dir/CONOUT$", "a<b",
        "a>b",       "say\"hi\"",     "a|b",       "what?",       "*.jar",    "dir?/x"})
    EXPECT_FALSE(WindowsNameReason(refused).Empty()) << refused;
}

TEST(UnsafePathReason, PathsThatCouldLeaveTheFolder) {
  // Only a whole ".." component climbs out, so "..a/b.." passes. Refused: empty and absolute
  // paths, drive letters with or without a separator, "." and ".." components, empty components
  // from "//" or a trailing separator, any ":", and a newline.
  for (const char* safe : {"a.txt", "app/lib/x.jar", "app\\lib\\x.jar", "..a/b..", "a b/c"})
    EXPECT_TRUE(UnsafePathReason(safe).Empty()) << safe;
  for (const char* unsafe :
       {"", "/a", "\\a", "C:/a", "c:a", "a/../b", "..", "a/..", "./a", "a//b", "a/", "a:b", "a\nb"})
    EXPECT_FALSE(UnsafePathReason(unsafe).Empty()) << unsafe;
  // The checking form throws EUnsafePath instead of returning a reason.
  EXPECT_THROW(CheckSafeRelativePath("../x", "arquivo listado"), EUnsafePath);
}

// Holds the four lists CompareFileHashes fills and records each progress report, text and value,
// in the order given.
class CompareTest : public ::testing::Test {
 protected:
  TFileHashList unchanged, upgrade, download, remove;
  std::vector<std::pair<std::string, int>> reports;
  TFileProgressEvent progress = [this](const std::string& text, std::int32_t value) {
    reports.emplace_back(text, value);
  };
  // A remote entry for path with the digest of content and no archive.
  static TFileHash Entry(const std::string& path, const std::string& content) {
    return TFileHash{path, SHA1OfBuffer(content), ""};
  }
};

TEST_F(CompareTest, SortsEveryEntryAndFindsWhatIsNoLongerListed) {
  TempDir local, source;
  local.Write("same.txt", "same");
  local.Write("changed.txt", "old");
  local.Write("obsolete.txt", "obsolete");
  local.Write("log/a.log", "log");
  // A file found only in the source folder is sorted as an upgrade: it can be copied instead of
  // downloaded.
  source.Write("inSource.txt", "src");
  const TFileHashList remote{Entry("same.txt", "same"), Entry("changed.txt", "new"), Entry("inSource.txt", "src"),
                             Entry("missing.txt", "m")};
  // log/a.log is ignored and so never becomes a deletion candidate; obsolete.txt is on disk but
  // not listed.
  CompareFileHashes(source.path(), local.path(), {"log/"}, remote, unchanged, upgrade, download, remove, progress);
  ASSERT_EQ(unchanged.size(), 1u);
  EXPECT_EQ(unchanged[0].FileName, "same.txt");
  ASSERT_EQ(upgrade.size(), 1u);
  EXPECT_EQ(upgrade[0].FileName, "inSource.txt");
  ASSERT_EQ(download.size(), 2u);
  EXPECT_EQ(download[0].FileName, "changed.txt");
  EXPECT_EQ(download[1].FileName, "missing.txt");
  ASSERT_EQ(remove.size(), 1u);
  EXPECT_EQ(remove[0].FileName, "obsolete.txt");
  EXPECT_EQ(remove[0].Digest, TSHA1Digest{});  // a deletion candidate is not read

  // Each file's value is its index times 75 over the four entries, truncated: 0, 18.75 gives 18,
  // 37.5 gives 37, 56.25 gives 56.
  const std::vector<std::pair<std::string, int>> expected{
      {"Checando hash: same.txt", 0},      {"Arquivo Inalterado: same.txt", 0},
      {"Checando hash: changed.txt", 18},  {"Arquivo inexistente: changed.txt", 18},  // exists, but differs
      {"Checando hash: inSource.txt", 37}, {"Arquivo disponível para atualização: inSource.txt", 37},
      {"Checando hash: missing.txt", 56},  {"Arquivo inexistente: missing.txt", 56}};
  ASSERT_GE(reports.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(reports[i], expected[i]) << i;
  // Deletion candidates are reported after all listed files, at 75 or beyond.
  EXPECT_EQ(reports.back().first, "To Delete: obsolete.txt");
  EXPECT_GE(reports.back().second, 75);
}

TEST_F(CompareTest, EmptyRemoteListMakesEveryUnignoredFileACandidate) {
  TempDir local;
  local.Write("a", "a");
  local.Write("sub/b", "b");
  local.Write("SHA1SUMS", "x");
  // With no source folder and nothing listed, every file not ignored is a candidate: a and sub/b,
  // but not the ignored SHA1SUMS.
  CompareFileHashes("", local.path(), {"SHA1SUMS"}, {}, unchanged, upgrade, download, remove, progress);
  EXPECT_EQ(remove.size(), 2u);
}

TEST_F(CompareTest, ListedFileIsNotACandidateWhateverItsSeparatorsOrCase) {
  TempDir local;
  local.Write("sub/file.txt", "content");
  CompareFileHashes("", local.path(), {}, {Entry("sub\\file.txt", "content")}, unchanged, upgrade, download, remove,
                    progress);
  EXPECT_EQ(unchanged.size(), 1u);
  EXPECT_TRUE(remove.empty());
  EXPECT_TRUE(IsListed("sub/file.txt", {Entry("sub\\file.txt", "content")}));

  // Whether the platform folds case, as its own key comparison says: the upper-case entry covers
  // the file only where it does.
  const bool ignoresCase = FileNameKey("a") == FileNameKey("A");
  CompareFileHashes("", local.path(), {}, {Entry("SUB/File.txt", "content")}, unchanged, upgrade, download, remove,
                    progress);
  EXPECT_EQ(remove.empty(), ignoresCase);
  EXPECT_EQ(IsListed("sub/file.txt", {Entry("SUB/File.txt", "content")}), ignoresCase);
}

}  // namespace
}  // namespace kiv
