#pragma once
// Publishes a client release folder for the launcher: writes SHA1SUMS (every
// file with its SHA-1, "/" separators, two blanks, "@kiv@" and the archive
// name for files that travel in an archive), VERSAOINFO ("launcherVersion"
// directly followed by the launcher version) and, optionally, ".kivzip"
// archives (Deflate) of the files matching given patterns. What it wrote is
// read back with the launcher's own loader and archive reader before it
// reports success.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/exception.h"

namespace kiv {

KIV_DECLARE_EXCEPTION(EPublishError, Exception);

struct TArchiveSpec {
  std::string Name;                   // relative path ending in ".kivzip", e.g. "app/lib/libs.kivzip"
  std::vector<std::string> Patterns;  // as the ignore patterns: exact path, "folder/", or a mask with "*"
};

struct TPublishOptions {
  std::string ReleaseDir;
  std::string LauncherVersion = "1.0";
  std::vector<TArchiveSpec> Archives;
  // A minisign secret key file: SHA1SUMS is signed into SHA1SUMS.minisig with
  // it. Empty: no signature (and a SHA1SUMS.minisig left from before is removed).
  std::string SignKeyPath;
  // The password of an encrypted key, asked for only when the key is encrypted.
  std::function<std::string()> SignKeyPassword;
  // The release number in the signature's trusted comment; by default the
  // current time in seconds since 1970 (UTC), which grows from one publication to the next.
  std::optional<std::uint64_t> Release;
  // The path the web server serves the release under, a symbolic link (or
  // nothing yet): once ReleaseDir is published and checked, the link is
  // switched to ReleaseDir with one rename, so that launchers see the old
  // release or the new one, never a mix. Empty: ReleaseDir is published in place.
  std::string LiveLink;
  // Published release folders (the last few) whose files the launchers may
  // still have: for each file changed since one of them, a binary patch goes
  // into kivdeltas/ and a line into SHA1SUMS.deltas (update/deltaindex.h),
  // signed like the list into SHA1SUMS.deltas.minisig. Empty: no patches (an
  // index left from before is removed).
  std::vector<std::string> DeltaFrom;
  // Rebuilds every listed ".jar" in ReleaseDir reproducibly before it is
  // listed (tools/kivpublish/jarrewriter.h): entries stored, fixed times, a
  // fixed order, so that patches between releases stay small. Off by default:
  // it changes the publisher's files (each jar replaced atomically).
  bool ReproducibleJars = false;
  // Writes beside each listed file that travels on its own a gzip copy
  // "name.gz" (tools/kivpublish/precompressor.h) for a web server that serves
  // it to clients accepting gzip (nginx's gzip_static), kept when smaller.
  // Either way "name.gz" beside a release file "name" is taken for such a
  // copy: it is never listed, and without Precompress it is removed (it
  // would no longer match the file).
  bool Precompress = false;
  // A launcher package to publish with the release for installed launchers
  // to take (tools/kivpublish/launcherpublisher.h); needs SignKeyPath, since a
  // launcher takes it only under the publisher's signature. Empty: none (a
  // SHA1SUMS.launcher left from before is removed).
  std::string LauncherPackage;
  // Progress lines for the user; may be empty.
  std::function<void(const std::string& line)> OnProgress;
};

struct TPublishSummary {
  std::size_t Files = 0;
  std::size_t ArchivedFiles = 0;
  std::size_t Archives = 0;
  std::size_t Deltas = 0;
  std::size_t RewrittenJars = 0;
  std::size_t CompressedCopies = 0;
  std::int64_t PlainBytes = 0;       // of the files given a compressed copy
  std::int64_t CompressedBytes = 0;  // of those copies
};

// Raises EPublishError (or the file system's error) with a clear message.
// Every file is written under a temporary name and moved into place, so a
// failure never leaves a half-written SHA1SUMS, VERSAOINFO or archive. The
// archives, the patches with their index (and its signature) and VERSAOINFO
// are written and read back first, then SHA1SUMS and its signature are moved
// into place, one right after the other.
TPublishSummary Publish(const TPublishOptions& options);

// Why a release file's relative path ("/" separators) cannot be published, or nothing.
TMessage UnpublishablePathReason(const std::string& relativePath);

}  // namespace kiv
