#include "update/filecomparation.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/fileidentity.h"
#include "platform/filewalk.h"
#include "platform/folderhandle.h"
#include "platform/folderwriters.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/oserror.h"
#include "platform/paths.h"
#include "platform/textencoding.h"
#include "update/digestcache.h"
#include "update/parallelhasher.h"

namespace kiv {

namespace {

// One line (without its line end) into an entry; false when it does not begin
// with 40 hexadecimal digits.
bool ParseLine(const std::string& line, TFileHash& entry) {
  if (line.size() < 40 || !SHA1FromHex(std::string_view(line).substr(0, 40), entry.Digest)) return false;
  const std::string rest = line.size() > 42 ? line.substr(42) : std::string();
  const auto marker = rest.find(kArchiveMarker);
  if (marker == std::string::npos) {
    entry.FileName = rest;
    entry.Archive.clear();
  } else {
    entry.FileName = rest.substr(0, marker);
    entry.Archive = rest.substr(marker + sizeof(kArchiveMarker) - 1);
  }
  return true;
}

// The whole list as UTF-8. Older publishing tools wrote it in the Windows
// code page: a list that is not valid UTF-8 is taken as Windows-1252, the code
// page of this launcher's users. A UTF-8 byte-order mark settles it as UTF-8
// (and is no part of the first path).
std::string DecodeListText(std::string text) {
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (text.compare(0, kBom.size(), kBom) == 0) {
    text.erase(0, kBom.size());
  } else if (!IsUtf8(text)) {
    text = Windows1252ToUtf8(text);
  }
  return text;
}

bool ReadListBytes(const std::string& fileName, std::string& bytes) {
  std::ifstream file(Utf8Path(fileName), std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool HasDigest(const std::string& path, const TSHA1Digest& digest) {
  return FileExists(path) && SHA1OfFile(path) == digest;
}

THashListReading ReadHashLines(const std::string& text, TFileHashList& list) {
  list.clear();
  THashListReading reading;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (reading.FailedLine != 0) {
      // After a failing line only empty lines may follow for the list to count as whole.
      if (!line.empty()) {
        reading.End = THashListEnd::Malformed;
        return reading;
      }
      continue;
    }
    TFileHash entry;
    if (!ParseLine(line, entry)) {
      reading.FailedLine = number;
      reading.End = line.empty() ? THashListEnd::TrailingEmptyLines : THashListEnd::Malformed;
      if (reading.End == THashListEnd::Malformed) return reading;
      continue;
    }
    list.push_back(std::move(entry));
  }
  return reading;
}

}  // namespace

THashListReading ReadFileHashList(const std::string& fileName, TFileHashList& list) {
  std::string bytes;
  if (!ReadListBytes(fileName, bytes)) {
    list.clear();
    return THashListReading{THashListEnd::Unreadable, 1};
  }
  return ReadHashLines(DecodeListText(std::move(bytes)), list);
}

THashListReading ReadFileHashListText(const std::string& text, TFileHashList& list) {
  return ReadHashLines(DecodeListText(text), list);
}

bool LoadFileHashList(const std::string& fileName, TFileHashList& list) {
  return ReadFileHashList(fileName, list).End == THashListEnd::Complete;
}

std::string FormatFileHashLine(const TFileHash& entry) {
  std::string line = SHA1ToHex(entry.Digest) + "  " + entry.FileName;
  if (!entry.Archive.empty()) line += kArchiveMarker + entry.Archive;
  return line;
}

bool IsLauncherVersionCurrent(const std::string& fileName, const std::string& version) {
  std::ifstream file(Utf8Path(fileName), std::ios::binary);
  if (!file) RaiseOSError(MessageOf(scannotopenfile, {fileName}), errno ? static_cast<unsigned long>(errno) : 2);
  std::string line;
  std::getline(file, line);
  if (file.bad()) RaiseOSError(MessageOf(scannotreadfile, {fileName}), static_cast<unsigned long>(errno));
  static const std::string key = "launcherVersion";
  const std::string head = line.substr(0, 20);
  return head.compare(0, key.size(), key) == 0 && head.size() >= key.size() + version.size() &&
         head.compare(key.size(), version.size(), version) == 0;
}

bool IsListed(const std::string& relativePath, const TFileHashList& remote) {
  const std::string key = FileNameKey(relativePath);
  for (const TFileHash& entry : remote)
    if (FileNameKey(entry.FileName) == key) return true;
  return false;
}

void CompareFileHashes(const std::string& upgradeSourceDir, const std::string& localDir, const TIgnoreList& ignoreList,
                       const TFileHashList& remote, TFileHashList& unchanged, TFileHashList& instantUpgrade,
                       TFileHashList& toDownload, TFileHashList& toDelete, const TFileProgressEvent& progress,
                       TDigestCache* digests) {
  // Walked as the synchroniser walks it: through folder handles.
  std::vector<TFolderEntry> walked;
  try {
    walked = ListBelow(TFolderHandle::OpenTop(localDir), TListing::Facts);
  } catch (const EOSError&) {
    // A folder that is not there holds nothing.
  }
  CompareFileHashes(upgradeSourceDir, localDir, walked, ignoreList, remote, unchanged, instantUpgrade, toDownload,
                    toDelete, progress, digests);
}

void CompareFileHashes(const std::string& upgradeSourceDir, const std::string& localDir,
                       const std::vector<TFolderEntry>& walked, const TIgnoreList& ignoreList,
                       const TFileHashList& remote, TFileHashList& unchanged, TFileHashList& instantUpgrade,
                       TFileHashList& toDownload, TFileHashList& toDelete, const TFileProgressEvent& progress,
                       TDigestCache* digests) {
  unchanged.clear();
  instantUpgrade.clear();
  toDownload.clear();
  toDelete.clear();
  auto report = [&progress](const std::string& text, std::int64_t value) {
    if (progress) progress(text, static_cast<std::int32_t>(value));
  };

  // One walk of the folder gives the facts of every local file, read before
  // any content (a file written while it is hashed then differs from its
  // record at the next start), and the deletion scan's list of files. No
  // file is opened unless it must be hashed (or, where other users may write
  // the folder and listings carry no change stamp, asked for its stamp).
  std::vector<std::string> walkedKeys(walked.size());
  std::unordered_map<std::string_view, std::size_t> found;  // file-name key -> index in walked
  found.reserve(walked.size());
  std::int64_t fileCount = 0;
  for (std::size_t j = 0; j < walked.size(); ++j) {
    if (walked[j].Kind != TPathKind::File) continue;
    ++fileCount;
    walkedKeys[j] = FileNameKey(walked[j].Name);
    found.emplace(walkedKeys[j], j);
  }

  const bool stampRequired = digests != nullptr && OtherUsersMayWrite(localDir);
  bool stampsKept = stampRequired && !ListingsCarryChangeStamps();  // asked of each file until the volume has none
  const std::size_t count = remote.size();
  std::unordered_set<std::string> listed;  // keys of the listed files
  listed.reserve(count);
  std::vector<TFileFacts> facts(count);
  std::vector<char> present(count, 0), cached(count, 0);
  std::vector<TSHA1Digest> local(count);
  std::vector<std::size_t> task(count, 0);  // index into the hasher's batch
  std::vector<std::string> toHash;
  for (std::size_t i = 0; i < count; ++i) {
    const auto key = listed.insert(FileNameKey(remote[i].FileName)).first;
    const auto at = found.find(*key);
    // A file the walk did not reach (one behind a link to a folder, or a file
    // link, whose facts are its target's) is examined by its path.
    std::string path;
    if (at != found.end() && walked[at->second].HasFacts) {
      facts[i] = walked[at->second].Facts;
      present[i] = 1;
    } else {
      path = JoinPath(localDir, remote[i].FileName);
      present[i] = ReadFileFacts(path, facts[i]);
    }
    if (!present[i]) continue;
    if (digests != nullptr) {
      if (stampsKept && facts[i].ChangeStamp == 0) {
        if (path.empty()) path = JoinPath(localDir, remote[i].FileName);
        if (ReadChangeStamp(path, facts[i].ChangeStamp) == TChangeStamp::NotKept) stampsKept = false;
      }
      if (digests->Lookup(remote[i].FileName, facts[i], local[i], stampRequired)) {
        cached[i] = 1;
        continue;
      }
    }
    task[i] = toHash.size();
    toHash.push_back(path.empty() ? JoinPath(localDir, remote[i].FileName) : std::move(path));
  }
  TParallelHasher hasher(std::move(toHash));

  const std::int64_t n = static_cast<std::int64_t>(count);
  for (std::int64_t i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const TFileHash& entry = remote[k];
    const std::int64_t value = i * 75 / n;
    report("Checando hash: " + entry.FileName, value);
    bool opened = cached[k] != 0;
    if (present[k] && !cached[k]) local[k] = hasher.Result(task[k], &opened);
    if (present[k] && local[k] == entry.Digest) {
      // Where a stamp is required and none could be had, the facts prove nothing.
      if (digests != nullptr && opened && (!stampRequired || facts[k].ChangeStamp != 0))
        digests->Record(entry.FileName, facts[k], entry.Digest);
      unchanged.push_back(entry);
      report("Arquivo Inalterado: " + entry.FileName, value);
    } else if (!upgradeSourceDir.empty() && HasDigest(JoinPath(upgradeSourceDir, entry.FileName), entry.Digest)) {
      instantUpgrade.push_back(entry);
      report("Arquivo disponível para atualização: " + entry.FileName, value);
    } else {
      toDownload.push_back(entry);
      report("Arquivo inexistente: " + entry.FileName, value);
    }
  }

  // Deletion scan over the same walk. Listed names are looked up by their
  // file-system key, so a list written with "\\" or in another letter case
  // never costs a listed file.
  const std::int64_t m = fileCount;
  std::int64_t j = -1;
  for (std::size_t w = 0; w < walked.size(); ++w) {
    if (walked[w].Kind != TPathKind::File) continue;
    ++j;
    const std::string& relative = walked[w].Name;
    if (listed.count(walkedKeys[w]) != 0 || ignoreList.Covers(relative)) continue;
    // Shown as the system writes paths (backslashes on Windows), as these names come from the folder.
    report("To Delete: " + ToNativeSlashes(relative), j * 25 / m + 75);
    toDelete.push_back(TFileHash{relative, TSHA1Digest{}, std::string()});
  }
}

TMessage UnsafePathReason(const std::string& path) {
  if (path.empty()) return MessageOf(spathempty);
  if (path.front() == '/' || path.front() == '\\') return MessageOf(spathstartsseparator);
  if (path.find(':') != std::string::npos) return MessageOf(spathhascolon);
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return MessageOf(spathhascontrol);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment.empty()) return MessageOf(spathemptysegment);
    if (segment == "." || segment == "..") return MessageOf(spathdotsegment, {segment});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return TMessage();
}

TMessage WindowsNameReason(const std::string& path) {
  if (path.find_first_of("<>\"|?*") != std::string::npos) return MessageOf(spathforbiddenchar);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find_first_of("/\\", start);
    const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) {
      // "." and ".." are the folder names themselves; UnsafePathReason speaks for them.
      if (segment != "." && segment != "..") return MessageOf(spathtrailingdot, {segment});
    }
    // The device name is the part before the first dot, trailing blanks aside ("nul .txt" too).
    std::string stem = AsciiLower(segment.substr(0, segment.find('.')));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    const std::string number = stem.size() > 3 ? stem.substr(3) : std::string();
    // Windows counts the superscript digits one to three (UTF-8 here) as port numbers too.
    const bool port = stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0;
    const bool numbered = port && ((number.size() == 1 && number[0] >= '1' && number[0] <= '9') ||
                                   number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3");
    if (stem == "con" || stem == "prn" || stem == "aux" || stem == "nul" || stem == "conin$" || stem == "conout$" ||
        numbered)
      return MessageOf(spathdevicename, {segment});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return TMessage();
}

void CheckSafeRelativePath(const std::string& relativePath, const TMessage& what) {
  const TMessage reason = UnsafePathReason(relativePath);
  if (!reason.Empty()) throw EUnsafePath(MessageOf(spathrefused, {what, relativePath, reason}));
}

}  // namespace kiv
