// kivpublish --reproducible-jars: jars rebuilt stored, with fixed times and a
// fixed order, read back with the launcher's own archive reader.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "core/embeddedunzipper.h"
#include "jarrewriter.h"
#include "platform/filewalk.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "publisher.h"
#include "support/testsupport.h"
#include "zipwriter.h"

namespace kiv {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// The entries of an archive, in its order, with their contents.
std::vector<std::pair<std::string, std::string>> Entries(const std::string& path) {
  // Reads the archive with the launcher's own reader, each entry into its own memory stream, so
  // the returned pairs come in the order UnZipAllFiles hands the entries over, which is what the
  // order checks below rely on.
  TUnZipper unzipper;
  unzipper.SetFileName(path);
  std::vector<std::pair<std::string, std::string>> entries;
  unzipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  // An entry cut short fails the expectation, but its partial data is still recorded under its
  // name so the content comparison reports it too.
  unzipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete) {
    EXPECT_TRUE(complete);
    entries.emplace_back(entry.ArchiveFileName, static_cast<TMemoryStream&>(*stream).TakeData());
  });
  unzipper.UnZipAllFiles();
  return entries;
}

// The class entries are a 22-byte head followed by thousands of repeated bytes, so they compress
// well; after a stored rewrite the whole of Main.class can be found verbatim in the jar's bytes.
const std::map<std::string, std::string> kJarContent{
    {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n\r\n"},
    {"app/Main.class", std::string("\xCA\xFE\xBA\xBE main class bytes ", 22) + std::string(3000, 'm')},
    {"app/Util.class", std::string("\xCA\xFE\xBA\xBE util class bytes ", 22) + std::string(2000, 'u')},
    {"app/messages.properties", "greeting=olá\n"},
};

// The same content written in the given order, compressed, stamped now.
void WriteJar(const std::string& path, const std::vector<std::string>& order) {
  WriteFile(path, "");  // its folder
  TZipWriter writer(path);
  const std::string source = path + ".src";
  for (const std::string& name : order) {
    WriteFile(source, kJarContent.at(name));
    writer.AddFile(name, source);
  }
  writer.Finish();
  // The scratch source file beside the jar is removed after Finish, so the release folder holds
  // only the jar and, later, readme.txt.
  std::remove(source.c_str());
}

// Two jars with the same entries in different orders and times differ before publication, which is
// asserted first; after the reproducible rewrite both the jars and their SHA1SUMS lists must be
// equal.
TEST(ReproducibleJarTest, SameContentGivesSameBytesReadableAsBefore) {
  const testsupport::TTempFolder work("jars");
  const std::string first = JoinPath(work.Utf8(), "r1"), second = JoinPath(work.Utf8(), "r2");
  WriteJar(JoinPath(first, "lib/app.jar"),
           {"app/Util.class", "META-INF/MANIFEST.MF", "app/messages.properties", "app/Main.class"});
  // DOS time stamps count in two-second steps, so 2.1 seconds puts the second jar's entries at a
  // different stamp than the first's.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // another DOS time stamp
  WriteJar(JoinPath(second, "lib/app.jar"),
           {"app/messages.properties", "app/Main.class", "META-INF/MANIFEST.MF", "app/Util.class"});
  ASSERT_NE(ReadFile(first, "lib/app.jar"), ReadFile(second, "lib/app.jar"));
  for (const std::string& folder : {first, second}) {
    // A non-jar file beside the jar must be left alone, so each folder's publication counts
    // exactly one rewritten jar.
    WriteFile(folder, "readme.txt", "not a jar");
    TPublishOptions options;
    options.ReleaseDir = folder;
    options.ReproducibleJars = true;
    EXPECT_EQ(Publish(options).RewrittenJars, 1u);
  }

  const std::string jar = ReadFile(first, "lib/app.jar");
  EXPECT_EQ(jar, ReadFile(second, "lib/app.jar"));
  EXPECT_EQ(ReadFile(first, "SHA1SUMS"), ReadFile(second, "SHA1SUMS"));
  // Stored: the class bytes stand in the file as they are.
  EXPECT_NE(jar.find(kJarContent.at("app/Main.class")), std::string::npos);
  // The manifest first, the rest by name, every content as it was.
  const auto entries = Entries(JoinPath(first, "lib/app.jar"));
  ASSERT_EQ(entries.size(), kJarContent.size());
  // After the manifest the names sort bytewise: "app/Main.class" precedes "app/Util.class" and
  // "app/messages.properties" because 'M' (77) and 'U' (85) sort before 'm' (109).
  EXPECT_EQ(entries[0].first, "META-INF/MANIFEST.MF");
  EXPECT_EQ(entries[1].first, "app/Main.class");
  for (const auto& [name, content] : entries) EXPECT_EQ(content, kJarContent.at(name)) << name;
  EXPECT_EQ(ReadFile(first, "readme.txt"), "not a jar");

  // Already reproducible: left as it is.
  TPublishOptions again;
  again.ReleaseDir = first;
  again.ReproducibleJars = true;
  // A second publication finds the jar already in its reproducible form, counts no rewrite and
  // leaves the bytes identical.
  EXPECT_EQ(Publish(again).RewrittenJars, 0u);
  EXPECT_EQ(ReadFile(first, "lib/app.jar"), jar);
}

// A .jar that is no archive makes Publish throw EPublishError; the file stays byte for byte, no
// SHA1SUMS is written, and the folder holds exactly that one file.
TEST(ReproducibleJarTest, JarThatIsNoArchiveStopsThePublication) {
  const testsupport::TTempFolder work("jars");
  WriteFile(work.Utf8(), "lib/broken.jar", "this is not a zip");
  TPublishOptions options;
  options.ReleaseDir = work.Utf8();
  options.ReproducibleJars = true;
  EXPECT_THROW(Publish(options), EPublishError);
  EXPECT_EQ(ReadFile(work.Utf8(), "lib/broken.jar"), "this is not a zip");
  EXPECT_FALSE(FileExists(JoinPath(work.Utf8(), "SHA1SUMS")));
  EXPECT_TRUE(ListFilesRecursive(work.Utf8()).size() == 1);  // no temporary file left
}

// The input puts z.txt first and each directory after a file it holds; the expected order is
// bytewise by name, where a directory's name is a prefix of its files' names and so comes just
// before them.
TEST(ReproducibleJarTest, DirectoryEntriesKeepTheirPlace) {
  const testsupport::TTempFolder work("jars");
  const std::string path = JoinPath(work.Utf8(), "dirs.jar");
  WriteFile(path, BuildZipArchive({{"z.txt", "z"},
                                   {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"},
                                   {"META-INF/", ""},
                                   {"a/", ""},
                                   {"a/b.txt", "b"}}));
  EXPECT_TRUE(RewriteJarReproducibly(path));
  std::vector<std::string> names;
  for (const auto& [name, content] : Entries(path)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"META-INF/", "META-INF/MANIFEST.MF", "a/", "a/b.txt", "z.txt"}));
}

}  // namespace
}  // namespace kiv
