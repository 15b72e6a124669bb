#pragma once
// The server's file list (SHA1SUMS) and launcher version descriptor
// (VERSAOINFO), and the rules that sort the listed files into unchanged ones,
// ones available in an upgrade-source folder and ones to download, and that
// find the local files no longer listed. Nothing here touches the network or
// changes a file.
//
// SHA1SUMS: one entry per line (LF or CR LF): 40 hexadecimal digits, two
// separator characters that are not examined, the relative path with "/"
// between folders, optionally followed by "@kiv@" and the name of the archive
// that carries the file. Nothing is trimmed. Text in UTF-8 (what kivpublish
// writes) or, from older tools, in the Windows code page (Windows-1252): a
// list that is not valid UTF-8 is read as Windows-1252; a UTF-8 byte-order
// mark makes it UTF-8.
// VERSAOINFO: the first line begins with "launcherVersion" directly followed
// by the launcher version the server expects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "platform/filewalk.h"
#include "platform/sha1.h"
#include "update/ignorelist.h"

namespace kiv {

class TDigestCache;

struct TFileHash {
  std::string FileName;  // relative path as listed (deletion candidates: as the folder walk gives it, "/" form)
  TSHA1Digest Digest{};  // as listed; all zero for a deletion candidate, which is never read
  std::string Archive;   // archive that carries the file; empty when it is fetched by itself
};

using TFileHashList = std::vector<TFileHash>;

// Reports what a long operation is doing; the value's range is given with each operation.
using TFileProgressEvent = std::function<void(const std::string& text, std::int32_t value)>;

// A path from the server (listed path, archive name, entry inside an archive)
// that could address something outside the folder being synchronised.
KIV_DECLARE_EXCEPTION(EUnsafePath, Exception);

constexpr char kArchiveMarker[] = "@kiv@";

// Empties List and appends one entry per line of the named file. True when the
// end of the file was reached; false when the file cannot be read or a line is
// not a digest line (an empty line included), List then holding the entries
// before that line. Never raises.
bool LoadFileHashList(const std::string& fileName, TFileHashList& list);

// How a reading of a file list ended.
enum class THashListEnd {
  Complete,            // every line was a digest line
  TrailingEmptyLines,  // every line was a digest line but for empty lines after the last entry
  Malformed,           // a line that is not a digest line, followed by more text
  Unreadable,          // the file could not be opened or read
};

struct THashListReading {
  THashListEnd End = THashListEnd::Complete;
  std::size_t FailedLine = 0;  // 1-based number of the first line that is not a digest line
};

// LoadFileHashList that tells why it stopped.
THashListReading ReadFileHashList(const std::string& fileName, TFileHashList& list);
// The same reading of a list's bytes held in memory.
THashListReading ReadFileHashListText(const std::string& text, TFileHashList& list);

// One SHA1SUMS line, without its line end: lower-case digest, two blanks, path
// and, for a file carried by an archive, the marker and the archive name.
std::string FormatFileHashLine(const TFileHash& entry);

// True when the first line of the named VERSAOINFO file begins with
// "launcherVersion" directly followed by `version` (columns 16 to 18 for "1.0").
// A file that cannot be opened or read raises EOSError; an empty file gives false.
bool IsLauncherVersionCurrent(const std::string& fileName, const std::string& version = "1.0");

// Sorts every entry of Remote into Unchanged (the local copy has the listed
// digest), InstantUpgrade (the copy in UpgradeSourceDir has it; skipped when
// that is empty) or ToDownload, then lists in ToDelete every local file that
// is neither ignored nor listed. Progress runs 0 to 75 while sorting and 75 to
// 100 while scanning. A read error of a listed file's content passes through.
// A local file is taken for a listed one also when the listed path is written
// with "\" or, where the file system ignores letter case, differs only in
// case: such a file is never a deletion candidate.
// The local copies are hashed on several threads. With `digests`, a local copy
// whose facts match its cache entry is not read, and every unchanged file is
// recorded in it (see update/digestcache.h).
void CompareFileHashes(const std::string& upgradeSourceDir, const std::string& localDir, const TIgnoreList& ignoreList,
                       const TFileHashList& remote, TFileHashList& unchanged, TFileHashList& instantUpgrade,
                       TFileHashList& toDownload, TFileHashList& toDelete, const TFileProgressEvent& progress,
                       TDigestCache* digests = nullptr);

// The same over `walked`, the entries ListEntriesRecursive(localDir,
// TListing::Facts) gave just before, so that a caller that walked the folder
// already (for its leftovers) does not walk it twice.
void CompareFileHashes(const std::string& upgradeSourceDir, const std::string& localDir,
                       const std::vector<TFolderEntry>& walked, const TIgnoreList& ignoreList,
                       const TFileHashList& remote, TFileHashList& unchanged, TFileHashList& instantUpgrade,
                       TFileHashList& toDownload, TFileHashList& toDelete, const TFileProgressEvent& progress,
                       TDigestCache* digests);

// True when some entry of Remote names the path, separators and (where the
// file system ignores it) letter case aside.
bool IsListed(const std::string& relativePath, const TFileHashList& remote);

// Why a relative path from the server is not safe to join to a local folder,
// or an empty message when it is: it must be non-empty, not absolute, without a drive letter
// or any ":" (which would name a Windows data stream), without a leading
// separator, without empty, "." or ".." segments and without control characters.
TMessage UnsafePathReason(const std::string& relativePath);

// Why a relative path ("/" or "\\" between folders) names something Windows
// cannot hold as it is written, or an empty message when it can: one of the characters
// <>"|?* (no Windows file name holds them), a component ending in "." or a
// blank (Windows strips them, so the file would be stored under another
// name), or a reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-COM9, LPT1-LPT9 and COM/LPT with a superscript 1, 2 or 3, also with an
// extension, any letter case), which opens the device instead.
TMessage WindowsNameReason(const std::string& relativePath);

// Raises EUnsafePath naming `what` (for example slistedfile) and the path.
void CheckSafeRelativePath(const std::string& relativePath, const TMessage& what);

}  // namespace kiv
