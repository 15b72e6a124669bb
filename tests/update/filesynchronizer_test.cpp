// The synchroniser against the real nginx (and tinyproxy) of scripts/servers.sh,
// with releases made by the publish tool's library.
#include "update/filesynchronizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "core/resources.h"
#include "core/zipfixture.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/folderlink.h"
#include "support/immutablefile.h"
#include "support/testsupport.h"
#include "update/digestcache.h"
#include "update/foldercleanup.h"
#include "update/listcopy.h"
#include "update/listvalidators.h"
#include "zipwriter.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::Env;
using testsupport::ReadFile;
using testsupport::Unique;
using testsupport::WriteFile;

// Any error while checking counts as absent, as the error_code overload does not throw.
bool Exists(const std::string& folder, const std::string& relative) {
  std::error_code error;
  return fs::exists(Utf8Path(JoinPath(folder, relative)), error);
}

// One list line with the digest of content and a trailing LF; the content need not exist on the
// server, so a test can list a digest the served file will not match.
std::string ListLine(const std::string& path, const std::string& content, const std::string& archive = "") {
  return FormatFileHashLine(TFileHash{path, SHA1OfBuffer(content), archive}) + "\n";
}

// One progress report of the synchroniser: its text and the value it came with.
struct TReport {
  std::string text;
  int value;
};

class SynchronizerTest : public ServedSyncTest {
 protected:
  SynchronizerTest() : ServedSyncTest("sync") {}
  // When the base setup failed fatally, stop before hooking the synchroniser.
  void SetUp() override {
    ServedSyncTest::SetUp();
    if (HasFatalFailure()) return;
    // Each report must come from this synchroniser; it is stored in order, and onReport, when set,
    // lets a test act in the middle of a run, as the held-file and immutable-file tests do.
    sync.OnUpdateProgress = [this](TFileSinchronizer* sender, const std::string& text, std::int32_t value) {
      EXPECT_EQ(sender, &sync);
      reports.push_back({text, value});
      if (onReport) onReport(text);
    };
  }
  // Publishes serverDir as a release; each archive spec names an archive and the patterns of the
  // files it carries.
  void Publish(std::vector<TArchiveSpec> archives = {}) {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.Archives = std::move(archives);
    kiv::Publish(options);
  }
  // No upgrade source folder: every missing or changed file is downloaded.
  void Synchronize() { sync.Synchronize(baseURL, ignore, localDir, proxy, ""); }
  // A list published an hour ago: its validators are kept (a list changed
  // within the last minute is fetched whole at the next start).
  void AgeServerList() {
    const fs::path list = Utf8Path(JoinPath(serverDir, "SHA1SUMS"));
    fs::last_write_time(list, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }

  // Returns, in report order, what follows the prefix in each report that starts with it: the
  // prefix "Arquivos inalterados: " turns "Arquivos inalterados: 3" into "3".
  std::vector<std::string> TextsStartingWith(const std::string& prefix) const {
    std::vector<std::string> texts;
    for (const TReport& report : reports)
      if (report.text.rfind(prefix, 0) == 0) texts.push_back(report.text.substr(prefix.size()));
    return texts;
  }
  // Every file below LocalDir with its content.
  std::map<std::string, std::string> LocalTree() const {
    std::map<std::string, std::string> tree;
    // Keys are paths relative to localDir; as only .kivlock is left out, any other file the
    // synchroniser leaves behind shows up when trees are compared.
    for (const std::string& file : ListFilesRecursive(localDir))
      // The synchroniser's own files aside.
      if (file != ".kivlock") tree[file] = ReadFile(localDir, file);
    return tree;
  }

  // The ignore patterns every run here passes: unlisted files under app/conf/ and log/, and any
  // .log file, are kept.
  std::vector<std::string> ignore{"app/conf/", "log/", "*.log"};
  std::vector<TReport> reports;
  std::function<void(const std::string&)> onReport;
};

TEST_F(SynchronizerTest, FolderInStepReportsEveryStepAndChangesNothing) {
  WriteFile(serverDir, "a.txt", "alpha");
  WriteFile(serverDir, "bin/b.exe", "beta");
  WriteFile(serverDir, "lib/c.jar", "gamma");
  Publish();
  AgeServerList();
  // The first run fills the folder; only the reports of the second are checked.
  Synchronize();
  const auto before = LocalTree();
  reports.clear();
  Synchronize();

  // The list did not change: the server answers 304 and no byte of it comes again.
  std::vector<TReport> expected{{"Criando pastas da instalação...", 0},
                                {"Baixando arquivos de versão...", 1},
                                {"Concluido - sem alterações", 1},
                                {"Carregando arquivo de versão...", 2},
                                {"Comparando arquivos locais...", 3}};
  const std::vector<std::string> paths{"a.txt", "bin/b.exe", "lib/c.jar"};
  for (int i = 0; i < 3; ++i) {
    // Each file's value is its index times 75 over three, times 22 over 100, plus 3, in integer
    // steps: i=1 gives 25, then 550/100 = 5, then 8; the three files get 3, 8 and 14.
    const int value = i * 75 / 3 * 22 / 100 + 3;
    expected.push_back({"Checando hash: " + paths[i], value});
    expected.push_back({"Arquivo Inalterado: " + paths[i], value});
  }
  for (const char* line : {"Arquivos inalterados: 3", "Arquivos de atualização já disponíveis: 0",
                           "Arquivos que serão baixados: 0", "Arquivos que serão apagados: 0"})
    expected.push_back({line, 25});
  // The closing report has empty text and the value 100.
  expected.push_back({"", 100});
  // The count is exact: no further report may appear in a run with nothing to do.
  ASSERT_EQ(reports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(reports[i].text, expected[i].text) << i;
    EXPECT_EQ(reports[i].value, expected[i].value) << i;
  }
  EXPECT_EQ(LocalTree(), before);
  EXPECT_EQ(sync.LastProgress(), 100);
}

TEST_F(SynchronizerTest, ListIsAskedForConditionallyAndAnUpdateIsSeenAtTheNextStart) {
  WriteFile(serverDir, "a.txt", "one");
  Publish();
  AgeServerList();
  Synchronize();
  // The first fetch has no stored validators, so the list comes whole.
  EXPECT_FALSE(sync.Downloader().NotModified());
  ASSERT_TRUE(fs::exists(Utf8Path(ListValidatorsPath(localDir))));
  // The digest cache lies in the user's state folder, not in the client folder.
  EXPECT_TRUE(fs::exists(Utf8Path(TDigestCache::FileFor(localDir))));
  EXPECT_FALSE(Exists(localDir, ".kivdigests"));

  Synchronize();
  EXPECT_TRUE(sync.Downloader().NotModified()) << "the unchanged list came again";
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "one");

  // A new release of the same list size; nginx's validators follow the file's
  // time, which a publication a few seconds later moves.
  const fs::path list = Utf8Path(JoinPath(serverDir, "SHA1SUMS"));
  // The new list has the same length as the old, so only its time tells them apart; setting it
  // five seconds after the aged time keeps it older than a minute while it differs from the stored
  // validators.
  const auto first = fs::last_write_time(list);
  WriteFile(serverDir, "a.txt", "two");
  Publish();
  fs::last_write_time(list, first + std::chrono::seconds(5));
  Synchronize();
  EXPECT_FALSE(sync.Downloader().NotModified());
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "two");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));

  // The client folder's list is not what the validators vouch for: the
  // user's own copy is, and the folder's list is put back from it.
  WriteFile(localDir, "SHA1SUMS", ListLine("a.txt", "one"));
  // The folder's list and a.txt are put back to the earlier release; the server still answers not
  // modified, yet a.txt is brought to "two" from the user's copy of the list.
  WriteFile(localDir, "a.txt", "one");
  const std::string unchanged = "Concluido - " + std::string(slistunchanged);
  // Counted before the run, so exactly one more unchanged answer is expected.
  const std::size_t answered = TextsStartingWith(unchanged).size();
  Synchronize();
  EXPECT_EQ(TextsStartingWith(unchanged).size(), answered + 1);
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "two");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  // The synchroniser's own files are never deletion candidates.
  EXPECT_EQ(TextsStartingWith("Arquivos que serão apagados: "), (std::vector<std::string>{"0", "0", "0", "0"}));
}

TEST_F(SynchronizerTest, ChangedNewObsoleteAndIgnoredFiles) {
  WriteFile(serverDir, "changed.txt", "new content");
  WriteFile(serverDir, "dir/new file.txt", "fresh");  // a blank goes into the URL encoded
  WriteFile(serverDir, "same.txt", "same");
  Publish();
  WriteFile(localDir, "changed.txt", "old content");
  WriteFile(localDir, "same.txt", "same");
  WriteFile(localDir, "obsolete.txt", "gone soon");
  // Ignored paths: one under app/conf/, one under log/, and a .log name in upper case.
  WriteFile(localDir, "app/conf/proxy.properties", "servidor=x\r\n");
  WriteFile(localDir, "log/launcher.log", "log");
  WriteFile(localDir, "app/tmp/x.LOG", "log");
  // A stale list in the folder is replaced by the server's, not counted as a file to delete.
  WriteFile(localDir, "SHA1SUMS", "stale list");

  Synchronize();

  EXPECT_EQ(ReadFile(localDir, "changed.txt"), "new content");
  EXPECT_EQ(ReadFile(localDir, "dir/new file.txt"), "fresh");
  EXPECT_FALSE(Exists(localDir, "obsolete.txt"));
  EXPECT_TRUE(Exists(localDir, "app/conf/proxy.properties"));
  EXPECT_TRUE(Exists(localDir, "log/launcher.log"));
  EXPECT_TRUE(Exists(localDir, "app/tmp/x.LOG"));
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  // One file unchanged, two downloaded (changed.txt and the new file), one deleted.
  EXPECT_EQ(TextsStartingWith("Arquivos inalterados: "), std::vector<std::string>{"1"});
  EXPECT_EQ(TextsStartingWith("Arquivos que serão baixados: "), std::vector<std::string>{"2"});
  EXPECT_EQ(TextsStartingWith("Arquivos que serão apagados: "), std::vector<std::string>{"1"});
  EXPECT_EQ(TextsStartingWith("Arquivo apagado: "), std::vector<std::string>{"obsolete.txt"});
  // No temporary file is left behind.
  for (const auto& [file, content] : LocalTree()) EXPECT_EQ(file.find(".kiv"), std::string::npos) << file;
}

TEST_F(SynchronizerTest, DownloadPhaseProgressWithFourSingleFiles) {
  for (const char* name : {"1", "2", "3", "4"}) WriteFile(serverDir, name, name);
  Publish();
  Synchronize();
  std::vector<int> values;
  for (const TReport& report : reports)
    if (report.text.rfind("Baixando arquivo: ", 0) == 0 || report.text.rfind("Arquivo baixado: ", 0) == 0)
      values.push_back(report.value);
  // The download phase runs from 50 to 75, each of the four files taking a quarter of 25,
  // truncated; a file's start is reported at the value the previous one ended on: 50, 56, 62, 68,
  // then 75.
  EXPECT_EQ(values, (std::vector<int>{50, 56, 56, 62, 62, 68, 68, 75}));
  // Status lines of each download are shown at the current value: the
  // list's, its published lengths' and the four files'.
  EXPECT_EQ(TextsStartingWith("Concluido - ").size(), 6u);
}

TEST_F(SynchronizerTest, ThreeFilesInOneArchiveAreFetchedOnce) {
  WriteFile(serverDir, "app/lib/x.jar", std::string(200000, 'x'));
  WriteFile(serverDir, "app/lib/y.jar", "y");
  WriteFile(serverDir, "app/lib/sub/z.jar", "z");
  WriteFile(serverDir, "app/main.exe", "main");
  // The three jars fall under app/lib/, sub folder included, and go into one archive; main.exe is
  // fetched on its own.
  Publish({{"app/lib/libs.kivzip", {"app/lib/"}}});
  Synchronize();

  EXPECT_EQ(ReadFile(localDir, "app/lib/x.jar"), std::string(200000, 'x'));
  EXPECT_EQ(ReadFile(localDir, "app/lib/y.jar"), "y");
  EXPECT_EQ(ReadFile(localDir, "app/lib/sub/z.jar"), "z");
  EXPECT_EQ(ReadFile(localDir, "app/main.exe"), "main");
  EXPECT_FALSE(Exists(localDir, "app/lib/libs.kivzip"));
  // Two downloads in all: the archive once for its three files, then main.exe.
  EXPECT_EQ(TextsStartingWith("Baixando arquivo: "), (std::vector<std::string>{"app/lib/libs.kivzip", "app/main.exe"}));
  // No extraction folder is left at the top of the client folder.
  for (const auto& entry : fs::directory_iterator(Utf8Path(localDir)))
    EXPECT_EQ(PathUtf8(entry.path().filename()).find(".kivextract"), std::string::npos);
}

TEST_F(SynchronizerTest, ListThatIsNotAFileListChangesNothing) {
  const std::string good = ListLine("a.txt", "a");
  struct {
    const char* name;
    std::string list;
  } cases[] = {
      {"html page", "<html><body>Login required</body></html>\n"},
      {"cut short by a bad line", good + "<html>\n" + ListLine("b.txt", "b")},
      {"blank line in the middle", good + "\n" + ListLine("b.txt", "b")},
      {"no entry at all", ""},
  };
  // Each case starts from the same local files; a refused list must leave them, the previous list
  // included, exactly as they were.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(serverDir, "SHA1SUMS", c.list);
    WriteFile(localDir, "SHA1SUMS", "previous list");
    WriteFile(localDir, "a.txt", "a");
    WriteFile(localDir, "b.txt", "b");
    WriteFile(localDir, "keep.txt", "not listed anywhere");
    const auto before = LocalTree();
    try {
      // The empty list is refused as well, so it never turns every local file into a deletion
      // candidate.
      Synchronize();
      ADD_FAILURE() << "no exception";
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_EQ(error.ClassName(), "EDescriptorDownloadFailed");
      EXPECT_EQ(error.Message().rfind("Download do arquivo de versão falhou. Erro do servidor: ", 0), 0u);
      EXPECT_NE(error.Message().find("malformada"), std::string::npos) << error.Message();
    }
    EXPECT_EQ(LocalTree(), before);
  }
}

TEST_F(SynchronizerTest, EmptyLinesAfterTheLastEntryAreAccepted) {
  WriteFile(serverDir, "a.txt", "a");
  // Blank lines after the last entry, CR LF and LF: the list is taken as whole, so old.txt, not
  // listed, is deleted.
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a") + "\r\n\n");
  WriteFile(localDir, "old.txt", "old");
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "a");
  EXPECT_FALSE(Exists(localDir, "old.txt"));
}

TEST_F(SynchronizerTest, MissingListRaisesWithTheDownloadError) {
  WriteFile(localDir, "SHA1SUMS", "previous list");
  try {
    Synchronize();
    FAIL() << "no exception";
  } catch (const EDescriptorDownloadFailed& error) {
    // The message carries the download error's class and the server's status.
    EXPECT_EQ(error.Message(), FormatStr(sdownloaddescriptorfailed, "EDownloadFailed 404 Not Found"));
  }
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), "previous list");
  // Nothing besides the previous list appears in the folder.
  EXPECT_EQ(LocalTree().size(), 1u);
}

TEST_F(SynchronizerTest, UnsafePathsInTheListAreRefusedBeforeAnythingIsWritten) {
  const char* unsafe[] = {"../evil.txt",           "/abs.txt",        "\\abs.txt", "C:/evil.txt", "a/../../evil.txt",
                          "sub\\..\\..\\evil.txt", "file.txt:stream", "./a.txt",   "a//b.txt"};
  for (const char* path : unsafe) {
    SCOPED_TRACE(path);
    WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a") + ListLine(path, "evil"));
    WriteFile(localDir, "SHA1SUMS", "previous list");
    WriteFile(localDir, "old.txt", "old");
    const auto before = LocalTree();
    // Refused before any file is fetched or placed: the tree, old.txt and the previous list
    // included, is unchanged.
    EXPECT_THROW(Synchronize(), EUnsafePath);
    EXPECT_EQ(LocalTree(), before);
  }
  // An archive path climbing out of the folder is refused too, even for a file whose own path is
  // fine.
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a", "../pkg.kivzip"));
  EXPECT_THROW(Synchronize(), EUnsafePath);
  EXPECT_FALSE(fs::exists(Utf8Path(localDir) / ".." / "evil.txt"));
  EXPECT_FALSE(fs::exists(Utf8Path(localDir) / ".." / "pkg.kivzip"));
}

TEST_F(SynchronizerTest, UnsafeEntryInsideAnArchiveIsRefused) {
  WriteFile(serverDir, "payload", "evil");
  for (const char* entry : {"../evil.txt", "sub/../../evil.txt", "/evil.txt", "C:evil.txt"}) {
    SCOPED_TRACE(entry);
    {
      // The block ends the writer, so the archive is complete on disk before the list names it.
      TZipWriter writer(JoinPath(serverDir, "pkg.kivzip"));
      writer.AddFile("ok.txt", JoinPath(serverDir, "payload"));
      writer.AddFile(entry, JoinPath(serverDir, "payload"));
      writer.Finish();
    }
    // The list names only ok.txt, with the payload's digest, so the hostile entry is caught though
    // the list never names it.
    WriteFile(serverDir, "SHA1SUMS", ListLine("ok.txt", "evil", "pkg.kivzip"));
    EXPECT_THROW(Synchronize(), EUnsafePath);
    EXPECT_FALSE(Exists(localDir, "ok.txt"));
    EXPECT_FALSE(fs::exists(Utf8Path(localDir) / ".." / "evil.txt"));
    // Both forms of the parent are checked: the literal ".." path and the resolved parent folder.
    EXPECT_FALSE(fs::exists(Utf8Path(localDir).parent_path() / "evil.txt"));
  }
}

TEST_F(SynchronizerTest, ArchivePlacesOnlyTheFilesTheListNamesForIt) {
  // Besides its listed file the archive carries a file the list does not name,
  // an old copy of a file the list fetches by itself, and folder entries, one
  // of them named out of the folder in its local header.
  const std::string outside = "escape-" + Unique();
  // A folder entry whose central name stays inside while its local header names a folder two
  // levels up, under a name unique to this run.
  fixture::ZipEntrySpec escape{"sub/", "", 0};
  escape.localName = "../../" + outside + "/";
  WriteFile(serverDir, "pkg.kivzip",
            fixture::BuildZip({{"ok.txt", "ok"}, {"extra.dll", "MZ not listed"}, {"single.txt", "old"}, escape},
                              {"", false, "", ""}));
  WriteFile(serverDir, "single.txt", "new");
  // single.txt is listed on its own, so the archive's old copy must not win over the fetched one.
  WriteFile(serverDir, "SHA1SUMS", ListLine("ok.txt", "ok", "pkg.kivzip") + ListLine("single.txt", "new"));
  Synchronize();
  // Only the list and the two listed files: the unlisted dll, the archive's single.txt and the
  // folder entries are never placed.
  EXPECT_EQ(LocalTree(), (std::map<std::string, std::string>{
                             {"SHA1SUMS", ReadFile(serverDir, "SHA1SUMS")}, {"ok.txt", "ok"}, {"single.txt", "new"}}));
  EXPECT_FALSE(Exists(localDir, "sub"));
  EXPECT_FALSE(fs::exists(Utf8Path(localDir).parent_path() / Utf8Path(outside)));
}

TEST_F(SynchronizerTest, HostileArchiveEntriesAreRefusedBeforeAnythingIsPlaced) {
  const std::string zeros(2 << 20, '\0');  // 2 MiB, a few KiB once deflated
  fixture::ZipEntrySpec renamed{"b.txt", "b"};
  renamed.localName = "extra.dll";
  fixture::ZipEntrySpec bomb{"b.txt", zeros};
  // The header claims 1000 bytes while the entry inflates to 2 MiB.
  bomb.declaredSize = 1000;
  // The mode shifted into the upper 16 bits of the external attributes, 0120777, is that of a Unix
  // symbolic link whose target is the entry's content.
  const fixture::ZipEntrySpec unixLink{"b.txt", "../../outside", 0, std::nullopt, 3, 0120777u << 16};
  // 0x410 sets the Windows directory and reparse-point attributes.
  const fixture::ZipEntrySpec reparsePoint{"cache", "", 0, std::nullopt, 0, 0x410};  // a junction, not listed
  // listedContent gives b.txt's digest in the list; for the bomb and the link it is the entry's
  // own content, so the digest would match and the refusal rests on the size and the link type
  // alone.
  const struct {
    const char* label;
    fixture::ZipEntrySpec entry;
    std::string listedContent;  // of b.txt
    const char* error;
  } cases[] = {
      {"local header names another file", renamed, "b", "EZipError"},
      {"data past the declared size", bomb, zeros, "EZipError"},
      {"listed Unix symbolic link", unixLink, "../../outside", "EUnsafePath"},
      {"unlisted Windows reparse point", reparsePoint, "b", "EUnsafePath"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(serverDir, "pkg.kivzip", fixture::BuildZip({{"a.txt", "a"}, c.entry}, {"", false, "", ""}));
    WriteFile(serverDir, "SHA1SUMS",
              ListLine("a.txt", "a", "pkg.kivzip") + ListLine("b.txt", c.listedContent, "pkg.kivzip"));
    std::string error;
    try {
      Synchronize();
    } catch (const Exception& e) {
      error = e.ClassName();
      // The message names the refused entry.
      EXPECT_NE(e.Message().find(c.entry.name), std::string::npos) << e.Message();
    }
    EXPECT_EQ(error, c.error);
    // The refused archive went with the staging folder it came to.
    std::set<std::string> files;
    for (const auto& [file, content] : LocalTree()) files.insert(file);
    // Only the list remains: no file of the refused archive was placed.
    EXPECT_EQ(files, (std::set<std::string>{"SHA1SUMS"}));
    for (const auto& entry : fs::directory_iterator(Utf8Path(localDir)))
      EXPECT_EQ(PathUtf8(entry.path().filename()).find(".kivextract"), std::string::npos);
  }
}

TEST_F(SynchronizerTest, DigestMismatchLeavesTheOldFileInPlace) {
  WriteFile(serverDir, "a.txt", "tampered");
  // The list vouches for "expected" while the server serves "tampered".
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "expected"));
  WriteFile(localDir, "a.txt", "old");
  try {
    Synchronize();
    FAIL() << "no exception";
  } catch (const EFileVerificationFailed& error) {
    // The message names the file and both digests, the expected and the one found.
    EXPECT_NE(error.Message().find("a.txt"), std::string::npos);
    EXPECT_NE(error.Message().find(SHA1ToHex(SHA1OfBuffer("expected"))), std::string::npos);
    EXPECT_NE(error.Message().find(SHA1ToHex(SHA1OfBuffer("tampered"))), std::string::npos);
  }
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "old");
  EXPECT_EQ(LocalTree().size(), 2u);  // a.txt and SHA1SUMS, no temporary file

  // The same inside an archive: nothing of it is placed.
  WriteFile(serverDir, "b.txt", "b");
  // An archive of both .txt files whose a.txt still holds "tampered"; the list below expects
  // "expected" for it.
  Publish({{"pkg.kivzip", {"*.txt"}}});
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "expected", "pkg.kivzip") + ListLine("b.txt", "b", "pkg.kivzip"));
  EXPECT_THROW(Synchronize(), EFileVerificationFailed);
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "old");
  // b.txt matches its digest but is not placed either: one failed entry refuses the whole archive.
  EXPECT_FALSE(Exists(localDir, "b.txt"));
}

TEST_F(SynchronizerTest, FileThatCannotBeDeletedDoesNotStopThePhase) {
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  WriteFile(localDir, "a.txt", "a");
  WriteFile(localDir, "held.txt", "held");
  WriteFile(localDir, "other.txt", "other");
  // Once the new release is whole, the files moved aside are deleted. While
  // that runs, held.txt's copy turns into a folder with content: a path the
  // deletion cannot remove, whatever the system.
  const std::string aside = JoinPath(localDir, ".kivstaging/old");
  // The aside copy's name is not known here, so it is found by its content and replaced by a
  // folder holding a file just as its deletion is announced.
  onReport = [&](const std::string& text) {
    if (text != "Apagando arquivo: held.txt") return;
    for (const std::string& name : ListFilesRecursive(aside)) {
      if (ReadFile(aside, name) != "held") continue;
      fs::remove(Utf8Path(JoinPath(aside, name)));
      WriteFile(aside, name + "/inside", "x");
    }
  };
  Synchronize();
  EXPECT_FALSE(Exists(localDir, "other.txt"));
  EXPECT_FALSE(Exists(localDir, "held.txt"));
  // Both deletions are reported and the run reaches 100 in spite of the copy that could not go.
  EXPECT_EQ(TextsStartingWith("Arquivo apagado: ").size(), 2u);
  EXPECT_EQ(reports.back().value, 100);
}

// A scanner holding a file for a moment (natively: the immutable attribute,
// which even root's renames respect) is waited for.
TEST_F(SynchronizerTest, ReplacementWaitsForABrieflyHeldFile) {
  WriteFile(serverDir, "a.txt", "new");
  Publish();
  WriteFile(localDir, "a.txt", "old");
  if (!testsupport::CanMakeImmutable(localDir)) GTEST_SKIP() << "needs root on a file system with immutable files";
  // Five seconds of retries, well beyond the 400 ms the file is held.
  sync.FileRetryTimeoutMs = 5000;
  std::thread release;
  onReport = [&](const std::string& text) {
    // As placement begins, a.txt is made immutable and a thread clears the attribute 400 ms later.
    if (text == splacingfiles) {
      ASSERT_TRUE(testsupport::SetImmutable(JoinPath(localDir, "a.txt"), true));
      release = std::thread([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        testsupport::SetImmutable(JoinPath(localDir, "a.txt"), false);
      });
    }
  };
  EXPECT_NO_THROW(Synchronize());
  // Joined after the run, and only if the hook started the thread.
  if (release.joinable()) release.join();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "new");
}

TEST_F(SynchronizerTest, ListedFilesAreNeverDeletionCandidates) {
  // A listed path written with "\".
  WriteFile(serverDir, "SHA1SUMS", ListLine("sub\\file.txt", "content"));
  WriteFile(localDir, "sub/file.txt", "content");
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "sub/file.txt"), "content");
  // The backslash entry covers the local sub/file.txt, so nothing is a deletion candidate.
  EXPECT_EQ(TextsStartingWith("Arquivos que serão apagados: "), std::vector<std::string>{"0"});

  // On a case-sensitive system the differently cased entry would name another file; the rest of
  // the test needs folding.
  if (FileNameKey("a") != FileNameKey("A")) GTEST_SKIP() << "file names are case-sensitive here";
  reports.clear();
  WriteFile(serverDir, "SHA1SUMS", ListLine("Sub/File.TXT", "content"));
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "sub/file.txt"), "content");
  EXPECT_EQ(TextsStartingWith("Arquivos que serão apagados: "), std::vector<std::string>{"0"});
}

TEST_F(SynchronizerTest, UpgradeSourceFilesAreCopied) {
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  // A source folder beside the client folder, holding the same file.
  const std::string source = localDir + "-source";
  WriteFile(source, "a.txt", "a");
  sync.Synchronize(baseURL, ignore, localDir, proxy, source);
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "a");
  // The file comes by copy from the source folder, and nothing is downloaded.
  EXPECT_EQ(TextsStartingWith("Arquivo copiado: "), std::vector<std::string>{"a.txt"});
  EXPECT_TRUE(TextsStartingWith("Baixando arquivo: ").empty());
  std::error_code error;
  fs::remove_all(Utf8Path(source), error);
}

TEST_F(SynchronizerTest, ThroughTheAuthenticatingProxy) {
  const std::string port = Env("KIV_PROXY_PORT");
  ASSERT_FALSE(port.empty());
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  // Host, port and credentials of the authenticating proxy come from the environment.
  proxy.SetProxy({"127.0.0.1", port, Env("KIV_PROXY_USER"), Env("KIV_PROXY_PASSWORD")});
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "a");

  // A wrong password fails the list's download, with exactly one authentication-required report.
  proxy.Password = "wrong";
  reports.clear();
  try {
    Synchronize();
    FAIL() << "no exception";
  } catch (const EDescriptorDownloadFailed& error) {
    EXPECT_NE(error.Message().find("EDownloadFailed"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(TextsStartingWith("Autenticacao_Requerida - ").size(), 1u);
}

TEST_F(SynchronizerTest, LauncherVersionDescriptor) {
  const struct {
    const char* content;
    bool current;
  } cases[] = {{"launcherVersion1.0\n", true},
               {"launcherVersion1.0.3", true},
               {"launcherVersion=1.0\n", false},
               {"LauncherVersion1.0\n", false},
               {"", false}};
  // The check gets its own folder; no case may leave the descriptor in it.
  const std::string folder = localDir + "-launcher";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    WriteFile(serverDir, "VERSAOINFO", c.content);
    // The same column rule as IsLauncherVersionCurrent: an empty descriptor is not current.
    EXPECT_EQ(sync.IsLauncherUpToDate(folder, baseURL, proxy), c.current);
    EXPECT_FALSE(Exists(folder, "VERSAOINFO"));
  }
  std::error_code error;
  fs::remove_all(Utf8Path(folder), error);
}

TEST_F(SynchronizerTest, LinkToAFolderOutsideIsNeitherEmptiedNorWrittenThrough) {
  // Any user may plant a link in the client folder; the launcher must not
  // turn it against the folder the link leads to.
  const std::string outside = localDir + "-outside";
  WriteFile(outside, "secret.txt", "keep me");
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  fs::create_directories(Utf8Path(localDir));
  // A link named cache to a folder outside; the list does not name it, and the folder behind it
  // must keep its file.
  ASSERT_TRUE(testsupport::MakeFolderLink(JoinPath(localDir, "cache"), outside));
  Synchronize();
  EXPECT_EQ(ReadFile(outside, "secret.txt"), "keep me");
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "a");

  // A list naming a file behind the link is refused before anything is written.
  WriteFile(serverDir, "SHA1SUMS",
            ListLine("a.txt", "a") + ListLine("cache/secret.txt", "replaced") + ListLine("cache/new.txt", "new"));
  WriteFile(serverDir, "cache/secret.txt", "replaced");
  WriteFile(serverDir, "cache/new.txt", "new");
  // Paths through the link are refused before anything is written, so the outside file is neither
  // replaced nor joined by new.txt.
  EXPECT_THROW(Synchronize(), EUnsafePath);
  EXPECT_EQ(ReadFile(outside, "secret.txt"), "keep me");
  EXPECT_FALSE(Exists(outside, "new.txt"));
  testsupport::RemovePlantedLink(JoinPath(localDir, "cache"));
  std::error_code error;
  fs::remove_all(Utf8Path(outside), error);
}

TEST_F(SynchronizerTest, FolderTurnedIntoAFileAndBack) {
  struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
  } releases[] = {
      {"a folder a", {{"a/b.txt", "one"}, {"a/c/d.txt", "deep"}}},
      {"a file a", {{"a", "file now"}}},
      {"a folder again", {{"a/b.txt", "three"}}},
  };
  // Each release replaces the whole server folder; after each run the local tree must be exactly
  // the list and that release's files, so folder a gives way to file a and the file to a folder
  // again.
  for (const auto& release : releases) {
    SCOPED_TRACE(release.name);
    fs::remove_all(Utf8Path(serverDir));
    for (const auto& [path, content] : release.files) WriteFile(serverDir, path, content);
    Publish();
    ASSERT_NO_THROW(Synchronize());
    std::map<std::string, std::string> expected{{"SHA1SUMS", ReadFile(serverDir, "SHA1SUMS")}};
    for (const auto& [path, content] : release.files) expected[path] = content;
    EXPECT_EQ(LocalTree(), expected);
  }
}

TEST_F(SynchronizerTest, EmptiedFoldersGoButNotThoseHoldingIgnoredFiles) {
  WriteFile(serverDir, "keep.txt", "k");
  WriteFile(serverDir, "old/deep/x.txt", "x");
  WriteFile(serverDir, "data/d.txt", "d");
  Publish();
  Synchronize();
  // Written after the first run: a user file ignored by "*.log" in a folder the next release
  // empties, then an ignored, empty folder.
  WriteFile(localDir, "data/user.log", "the user's");           // ignored ("*.log")
  fs::create_directories(Utf8Path(JoinPath(localDir, "log")));  // an ignored folder, empty
  fs::remove_all(Utf8Path(serverDir));
  WriteFile(serverDir, "keep.txt", "k");
  Publish();
  Synchronize();
  // The whole emptied tree old/deep goes; data stays for the ignored file in it, log stays though
  // empty, and localDir itself remains.
  EXPECT_FALSE(Exists(localDir, "old"));
  EXPECT_FALSE(Exists(localDir, "data/d.txt"));
  EXPECT_EQ(ReadFile(localDir, "data/user.log"), "the user's");
  EXPECT_TRUE(Exists(localDir, "log"));
  EXPECT_TRUE(Exists(localDir, ""));

  // A listed file where a folder holds ignored files: refused, nothing lost.
  WriteFile(serverDir, "data", "file");
  Publish();
  // A listed file where a folder holds ignored files throws EFileInTheWay, and the user's file
  // survives.
  EXPECT_THROW(Synchronize(), EFileInTheWay);
  EXPECT_EQ(ReadFile(localDir, "data/user.log"), "the user's");
}

TEST_F(SynchronizerTest, NamesWindowsCannotHoldAreRefused) {
  const char* names[] = {"CON",   "dir/nul.txt", "aux.h",      "Com1.log",    "lpt9",
                         "name.", "name ",       "dir./x.txt", "sub/PRN .txt"};
  // Refused wherever the test runs, not only on Windows: the message quotes the refused name and
  // the tree is left as it was.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a") + ListLine(name, "x"));
    WriteFile(localDir, "SHA1SUMS", "previous list");
    WriteFile(localDir, "a.txt", "old");
    const auto before = LocalTree();
    try {
      Synchronize();
      ADD_FAILURE() << "no exception";
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_NE(error.Message().find("o Windows não pode gravar o arquivo listado \"" + std::string(name) + "\""),
                std::string::npos)
          << error.Message();
    }
    EXPECT_EQ(LocalTree(), before);
  }
  // An archive whose own name is a device name is refused as well.
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a", "nul.kivzip"));
  EXPECT_THROW(Synchronize(), EDescriptorDownloadFailed);
}

// Only a .kivzip is unpacked and its files checked: a list that says a file
// travels in any other archive is refused before anything is fetched, instead
// of the archive being placed as it came and the file never arriving.
TEST_F(SynchronizerTest, ListedFileInAnArchiveOfAnotherKindIsRefused) {
  // A real zip, but not a .kivzip, carrying the file the list names in it.
  WriteFile(serverDir, "lib/x.zip", fixture::BuildZip({{"b.txt", "b"}}, {"", false, "", ""}));
  WriteFile(serverDir, "a.txt", "a");
  WriteFile(serverDir, "SHA1SUMS", ListLine("a.txt", "a") + ListLine("lib/b.txt", "b", "lib/x.zip"));
  WriteFile(localDir, "SHA1SUMS", "previous list");
  const auto before = LocalTree();
  try {
    Synchronize();
    ADD_FAILURE() << "accepted";
  } catch (const EDescriptorDownloadFailed& error) {
    EXPECT_NE(error.Message().find("o arquivo compactado \"lib/x.zip\" que traz \"lib/b.txt\" não é um arquivo "
                                   ".kivzip"),
              std::string::npos)
        << error.Message();
  }
  EXPECT_EQ(LocalTree(), before);
}

// The user's copy of the list reused on "not modified" passes the checks a
// list from the server passes: one taken by an earlier version, or edited by
// hand, is refused like the server's would be.
TEST_F(SynchronizerTest, ReusedListIsCheckedAsAFetchedOne) {
  const struct {
    const char* label;
    std::string line;
    const char* expected;
  } cases[] = {
      {"a folder name ending in a dot", ListLine("dir./x.txt", "x"), "o Windows não pode gravar o arquivo listado"},
      {"a file name ending in a blank", ListLine("x.txt ", "x"), "o Windows não pode gravar o arquivo listado"},
      {"an archive of another kind", ListLine("b.txt", "b", "x.zip"), "não é um arquivo .kivzip"},
  };
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  AgeServerList();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A run against the unchanged server list stores the validators and the user's copy of the
    // list.
    Synchronize();
    // The user's copy with one bad line appended.
    const std::string copy = ReadFile(serverDir, "SHA1SUMS") + c.line;
    WriteFile(UserListCopyPath(localDir), copy);
    TListValidators validators = ReadListValidators(ListValidatorsPath(localDir));
    ASSERT_FALSE(validators.Empty());
    // The validators' digest is set to the altered copy's, so the copy is taken as the one they
    // vouch for and reused on the not-modified answer.
    validators.ListDigest = SHA1ToHex(SHA1OfBuffer(copy));
    WriteListValidators(ListValidatorsPath(localDir), validators);
    try {
      Synchronize();
      ADD_FAILURE() << "accepted";
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_NE(error.Message().find(c.expected), std::string::npos) << error.Message();
    }
    // The refusal came from the reused copy: the server answered not modified.
    EXPECT_TRUE(sync.Downloader().NotModified());
    // The folder's list stays the server's.
    EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
    // Without validators, the next case fetches the list whole again.
    fs::remove(Utf8Path(ListValidatorsPath(localDir)));
  }
}

// An entry is extracted under a name of the launcher's own and placed under
// its listed name, so a name Windows would trim ("b.txt.", "b.txt ") matters
// only where it would stand for a wanted file: the archive is then refused
// before anything of it is written. Other such entries are never extracted.
TEST_F(SynchronizerTest, ArchiveEntryWindowsWouldStoreAsAWantedFileIsRefused) {
  const std::string listed = ListLine("a.txt", "a", "pkg.kivzip") + ListLine("sub/b.txt", "b", "pkg.kivzip");
  const struct {
    const char* label;
    std::vector<fixture::ZipEntrySpec> entries;
    // Whether the archive must be refused before anything of it is written.
    bool refused;
  } cases[] = {
      {"trailing dot instead of the wanted file", {{"a.txt", "a"}, {"sub/b.txt.", "b"}}, true},
      {"trailing blank beside the wanted file", {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"sub/b.txt ", "other"}}, true},
      {"folder with a trailing dot", {{"a.txt", "a"}, {"sub./b.txt", "b"}}, true},
      {"unwanted entries", {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"other. ", "x"}, {"c. /d.txt", "x"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty client folder.
    fs::remove_all(Utf8Path(localDir));
    WriteFile(serverDir, "pkg.kivzip", fixture::BuildZip(c.entries, {"", false, "", ""}));
    WriteFile(serverDir, "SHA1SUMS", listed);
    if (c.refused) {
      EXPECT_THROW(Synchronize(), EUnsafePath);
      // Only the list is there: not even a.txt, which the archive carries intact, is placed.
      EXPECT_EQ(LocalTree(), (std::map<std::string, std::string>{{"SHA1SUMS", listed}}));
    } else {
      Synchronize();
      EXPECT_EQ(LocalTree(), (std::map<std::string, std::string>{
                                 {"SHA1SUMS", listed}, {"a.txt", "a"}, {"sub/b.txt", "b"}}));
    }
  }
}

TEST_F(SynchronizerTest, ListedFileWithAPathOf300Characters) {
  // The relative path takes what is left of 300 after localDir and one separator. Folders of 40
  // characters and "/" are added while more than 60 remain, then a file name fills the rest: with
  // a 40-character localDir, want is 259, five folders take 205, and the name is 50 f's and
  // ".txt".
  const std::size_t want = 300 - (localDir.size() + 1);
  std::string relative;
  while (want - relative.size() > 60) relative += std::string(40, 'd') + "/";
  relative += std::string(want - relative.size() - 4, 'f') + ".txt";
  ASSERT_EQ(JoinPath(localDir, relative).size(), 300u);
  WriteFile(serverDir, relative, "long");
  Publish();
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, relative), "long");
  reports.clear();
  // The second run must find the long path unchanged, so it is read in place rather than fetched
  // again.
  Synchronize();
  EXPECT_EQ(TextsStartingWith("Arquivos inalterados: "), std::vector<std::string>{"1"});
}

TEST_F(SynchronizerTest, LeftoversOfAnInterruptedSyncGoEvenWhereIgnored) {
  WriteFile(serverDir, "a.txt", "a");
  Publish();
  // Leftovers of several kinds: an extraction folder holding a path that would be ignored,
  // verification and download temporaries, some under ignored folders, and a list temporary.
  for (const char* leftover :
       {".kivextract-0123456789ab/app/x.log", ".kivextract-0123456789ab/y.txt", "log/launcher.log.kivverify",
        "app/conf/p.kivdownload", "b.txt.kivverify", "SHA1SUMS.kivlist"})
    WriteFile(localDir, leftover, "partial");
  // A real ignored file beside a leftover in the ignored log folder must stay.
  WriteFile(localDir, "log/launcher.log", "kept");
  Synchronize();
  EXPECT_EQ(LocalTree(),
            (std::map<std::string, std::string>{
                {"SHA1SUMS", ReadFile(serverDir, "SHA1SUMS")}, {"a.txt", "a"}, {"log/launcher.log", "kept"}}));
  EXPECT_FALSE(Exists(localDir, ".kivextract-0123456789ab"));
}

TEST(NoCacheParameter, AppendsMillisecondsSince1899) {
  const std::string plain = AddNoCacheParameter("http://h/x");
  const std::string query = AddNoCacheParameter("http://h/x?a=1");
  // "?" starts the query only when the URL has none; otherwise the parameter follows "&".
  ASSERT_EQ(plain.rfind("http://h/x?i=", 0), 0u);
  ASSERT_EQ(query.rfind("http://h/x?a=1&i=", 0), 0u);
  const long long stamp = std::stoll(plain.substr(13));
  // 25569 days lie between 30 December 1899 and 1 January 1970; the local
  // offset is at most a day.
  const long long unixMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  EXPECT_LT(std::llabs(stamp - (unixMs + 25569LL * 86400000)), 86400000LL);
  // Milliseconds since 1899 now need 13 digits, a count between 10^12 and 10^13.
  EXPECT_EQ(plain.size() - 13, 13u);
}

TEST(EncodeURLPath, KeepsSeparatorsAndEncodesTheRest) {
  // Letters, digits, "-", "_", ".", "~" and "/" pass; a blank, "%", "#" and "?" are
  // percent-encoded, and a non-ASCII name is encoded byte by byte of its UTF-8 form, in upper-case
  // hex.
  EXPECT_EQ(EncodeURLPath("app/lib/a-b_c.~jar"), "app/lib/a-b_c.~jar");
  EXPECT_EQ(EncodeURLPath("dir/new file.txt"), "dir/new%20file.txt");
  EXPECT_EQ(EncodeURLPath("100%#?.txt"), "100%25%23%3F.txt");
  EXPECT_EQ(EncodeURLPath("ação"), "a%C3%A7%C3%A3o");
}

}  // namespace
}  // namespace kiv
