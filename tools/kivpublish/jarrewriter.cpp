/*
 * Rebuilds a jar into a byte-for-byte reproducible form. ReadEntries unpacks every entry into
 * memory through the unzipper's stream callbacks. Build sorts the entries and writes them stored
 * with a fixed stamp. RewriteJarReproducibly compares the result with the file's current bytes,
 * writes it under a temporary name, reads it back with ReadEntries and only then moves it over the
 * original. The callbacks fill a map during UnZipAllFiles, and the entry list is matched against
 * that map afterwards, so the unzip must finish before Entries is walked.
 */
#include "jarrewriter.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/embeddedunzipper.h"
#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "tooltexts.h"
#include "zipwriter.h"

namespace kiv {
namespace {

// One entry as read: its archive name and whole content. Folders carry empty data.
struct TJarEntry {
  std::string Name;
  std::string Data;
};

// Every entry of the archive with its content, in the archive's order.
std::vector<TJarEntry> ReadEntries(const std::string& path) {
  TUnZipper unzipper;
  unzipper.SetFileName(path);
  std::map<std::string, std::string> contents;
  // Every entry is unpacked into a memory stream, which the done callback receives back once the
  // entry ends.
  unzipper.SetOnCreateStream([](const TFullZipFileEntry&) { return std::make_unique<TMemoryStream>(); });
  unzipper.SetOnDoneStream([&](std::unique_ptr<TStream> stream, const TFullZipFileEntry& entry, bool complete) {
    // An entry that did not complete adds no content, so below it counts as unread unless it is a
    // folder.
    if (!complete) return;
    // emplace fails on a second entry of the same name, which is refused rather than letting one
    // content replace the other.
    if (!contents.emplace(entry.ArchiveFileName, static_cast<TMemoryStream&>(*stream).TakeData()).second)
      throw EJarRewriteError(ToolMessage(&TToolTexts::tkivpublishjartwice, {entry.ArchiveFileName}));
  });
  try {
    unzipper.UnZipAllFiles();
  } catch (const EJarRewriteError&) {
    throw;
  } catch (const Exception& error) {
    throw EJarRewriteError(ErrorSaid(error));
  }
  std::vector<TJarEntry> entries;
  // Walks the archive's entry list rather than the map, so the archive's order reaches the stable
  // sort. A file with no content in the map is an error, while a folder gets empty data.
  for (const TFullZipFileEntry& entry : unzipper.Entries()) {
    const auto found = contents.find(entry.ArchiveFileName);
    if (found != contents.end()) {
      entries.push_back({entry.ArchiveFileName, found->second});
    } else if (entry.IsDirectory()) {
      entries.push_back({entry.ArchiveFileName, ""});
    } else {
      throw EJarRewriteError(ToolMessage(&TToolTexts::tkivpublishjarunread, {entry.ArchiveFileName}));
    }
  }
  return entries;
}

// Sort key: "META-INF/" is 0, the manifest is 1, and every other name is 2.
int Rank(const std::string& name) {
  if (name == "META-INF/") return 0;
  if (name == "META-INF/MANIFEST.MF") return 1;
  return 2;
}

std::string Build(std::vector<TJarEntry> entries) {
  // Within one rank, names compare byte-wise, so "a/B.class" precedes "a/a.class" because 'B' <
  // 'a'.
  std::stable_sort(entries.begin(), entries.end(), [](const TJarEntry& a, const TJarEntry& b) {
    return Rank(a.Name) != Rank(b.Name) ? Rank(a.Name) < Rank(b.Name) : a.Name < b.Name;
  });
  TMemoryStream archive;
  // A fixed stamp and the stored method make the output depend only on names, contents and order.
  TZipStreamWriter writer(archive, TZipStamp::Fixed, TZipMethod::Stored);
  for (const TJarEntry& entry : entries) {
    TMemoryStream source(entry.Data);
    writer.Add(entry.Name, source);
  }
  writer.Finish();
  return archive.TakeData();
}

// The file's raw bytes, used only for comparison with the rebuilt archive. An empty file skips the
// read.
std::string ReadAll(const std::string& path) {
  TFileStream file(path, TFileStream::fmOpenRead);
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

// "lib/X.JAR" lowers to "lib/x.jar" and matches. ".jar" alone has size 4, which fails the size
// test.
bool IsJarName(const std::string& relativePath) {
  const std::string lower = AsciiLower(relativePath);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".jar") == 0;
}

bool RewriteJarReproducibly(const std::string& path) {
  const std::vector<TJarEntry> original = ReadEntries(path);
  const std::string rebuilt = Build(original);
  // Equal bytes mean the jar is already reproducible, so nothing is written and false is returned.
  if (rebuilt == ReadAll(path)) return false;
  const std::string temporary = path + ".kivtmp";
  try {
    {
      TFileStream file(temporary, TFileStream::fmCreate);
      file.Write(rebuilt.data(), rebuilt.size());
      file.Close();
    }
    // Read back with the same reader: the same names with the same contents.
    std::vector<TJarEntry> back = ReadEntries(temporary), expected = original;
    // Both lists are put in name order, so the comparison ignores the reordering Build did.
    const auto byName = [](const TJarEntry& a, const TJarEntry& b) { return a.Name < b.Name; };
    std::sort(back.begin(), back.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    const bool same = back.size() == expected.size() && std::equal(back.begin(), back.end(), expected.begin(),
                                                                   [](const TJarEntry& a, const TJarEntry& b) {
                                                                     return a.Name == b.Name && a.Data == b.Data;
                                                                   });
    if (!same) throw EJarRewriteError(ToolMessage(&TToolTexts::tkivpublishjardiffers));
    // The original is replaced only after the check passed; until then it is untouched.
    MoveFileReplacing(temporary, path);
  } catch (...) {
    // On any failure, including a mismatch, the temporary file is removed (the result of the
    // removal is ignored) and the error is rethrown.
    unsigned long code = 0;
    TryDeleteFile(temporary, code);
    throw;
  }
  return true;
}

}  // namespace kiv
