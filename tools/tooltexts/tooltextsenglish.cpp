/*
 * Gives kivpack and kivpublish their texts in English as one constant TToolTexts, and
 * EnglishToolTexts is the only way code outside this file reaches it. The table is filled with
 * C++20 designated initializers, which must follow the member order that TToolTexts declares, so a
 * new text has to go in at its declared position. The two help texts are raw string literals, so
 * quotes and backslashes, such as those in the nginx regex, stay as written. A ")" directly
 * followed by a double quote inside them would end the literal early. Every placeholder in the
 * one-line messages is %s, even where a line number, count or byte size goes.
 */
#include "tooltexts.h"

namespace kiv {
namespace {

// The tools' texts in English, the README's language and the tools' default.
const TToolTexts kEnglish{
    .tkivpackhelp = R"(Usage:
  kivpack --launcher LAUNCHER.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png]
          [--messages LANGUAGE.txt]... --output PACKAGE.exe
  kivpack --show PACKAGE.exe
  kivpack --template
  kivpack --help

Without --show, writes to PACKAGE.exe the launcher executable followed by a
ZIP archive (Deflate, offsets counted from the start of the ZIP archive) with
icon.png, splash.png, welcome.png (those given), launcher.conf and each
--messages catalogue. Before writing, it reads launcher.conf with the
launcher's own rules and refuses:
  - a file that starts with a BOM (byte-order mark);
  - a known key hidden by spaces around "=" (ProgramName = X);
  - UniqueInstance that is not true, false or a number;
  - CheckUpdateProgramExitCode that is not a 32-bit integer;
  - a missing ProgramName, BaseURL, LauncherExecutablePath or AppExecutablePath;
decodes each PNG picture, and refuses a catalogue that lacks a message, has a
message the launcher does not know, or whose placeholders (%s, %d and their
order) differ from the Portuguese text's, naming each. A catalogue's file name
is its language (fr.txt, pt-PT.txt). After writing, it reads the package back
with the launcher's reader. Writing goes through a temporary file beside the
destination: a failure leaves no half-written package.

With --show, writes the launcher.conf inside PACKAGE.exe to standard output.
With --template, writes the English catalogue, the template of a new one.

Exit status: 0 success, 1 error, 2 incorrect usage.
)",
    .tkivpackseehelp = "(kivpack --help shows the usage)",
    .tkivpackmissingvalue = "missing value for %s",
    .tkivpackunknownoption = "unknown option: %s",
    .tkivpackshowalone = "--show does not go with the writing options",
    .tkivpackmissingoption = "missing %s",
    .tkivpackwritten = "package written to %s",
    .tkivpublishhelp = R"(Usage: kivpublish [options] RELEASE_FOLDER
       kivpublish --keygen KEY.key

Prepares the folder of a client release to be served to the launcher:
  SHA1SUMS    one line per file: SHA-1 (40 hexadecimal digits), two spaces
              and the relative path with "/"; for a file that travels in an
              archive, the path is followed by "@kiv@" and that archive's
              name.
  VERSAOINFO  "launcherVersion" followed directly by the launcher's version
              (for example launcherVersion1.0).
  *.kivzip    with --archive, ZIP archives (Deflate) of the files that match
              the patterns; the launcher downloads each once and extracts it
              in the folder where it is.
  SHA1SUMS.sizes
              the size of everything the launcher downloads: one line
              "SHA1 size path" per file downloaded on its own (the list's
              SHA-1) and per archive (the SHA-1 of the list's lines that name
              it). Before the first download the launcher checks that the
              disk holds the sum, shows the progress in bytes and stops any
              answer of the server at the first byte beyond the published size
              (gzip or zstd ones too, counted decoded). With --sign it is
              signed too (SHA1SUMS.sizes.minisig, with the same release
              number), and a launcher with UpdatePublicKey uses the sizes only
              under that signature. Older launchers ignore it; SHA1SUMS does
              not change.

Options:
  --archive NAME.kivzip=PATTERN[,PATTERN...]
              Packs into the archive NAME.kivzip (path relative to the folder)
              the files that match one of the patterns. A pattern is an exact
              path, a folder ending in "/" or a mask with "*" (any sequence,
              "/" included) and "?" (one character), ignoring letter case.
              The files must be below the archive's folder. May be repeated;
              the first that matches takes the file.
  --link LINK Atomic publication in a folder already served: LINK is the path
              the web server serves, a symbolic link to the current release's
              folder (or nothing yet). The new release is assembled in
              RELEASE_FOLDER, a new folder beside the current one; once all is
              written and checked, LINK points to it with a single rename. The
              launcher sees the old release whole or the new one whole, never
              a mix. (Not available on Windows.)
  --delta-from PREVIOUS_FOLDER
              Folder of a release already published (with its SHA1SUMS); may
              be repeated for the last releases. For each file that changed
              since then (same path, another SHA-1), writes to kivdeltas/ a
              zstd patch from the old file to the new one, when it stays below
              60% of the new file compressed, and lists the patches in
              SHA1SUMS.deltas ("new-SHA1 old-SHA1 path size" per line). With
              --sign, SHA1SUMS.deltas is signed too (SHA1SUMS.deltas.minisig,
              with the same release number). The launcher applies the patch to
              the file it has, checks the result against SHA1SUMS and, if
              anything fails, downloads the whole file; SHA1SUMS keeps its
              format and older launchers download whole files.
  --reproducible-jars
              Before listing, rewrites each .jar of the folder reproducibly:
              stored entries, fixed date and time, fixed order
              (META-INF/MANIFEST.MF first); the JVM reads the jar as before. A
              jar's bytes then depend on its content only, and the patch
              between two releases carries only the classes that changed.
              Changes the jars of the published folder (each replaced at
              once); never the default.
  --precompress
              Writes beside each file downloaded on its own a gzip copy
              (NAME.gz, level 9), kept only when smaller, for the server to
              hand to clients that accept gzip (nginx: "gzip_static on;").
              SHA1SUMS still lists only the files; the launcher checks the
              SHA-1 of what it decodes. Without --precompress, a NAME.gz
              beside NAME (a copy from an earlier publication) is removed.
  --launcher-version V
              Launcher version the server expects (3 characters; default 1.0).
  --sign KEY.key
              Signs SHA1SUMS with the minisign secret key KEY.key (made by
              --keygen or by "minisign -G") and writes SHA1SUMS.minisig in
              minisign's format (Ed25519, BLAKE2b), with the trusted comment
              "timestamp:T<tab>file:SHA1SUMS<tab>hashed<tab>release:N". A
              launcher with UpdatePublicKey in launcher.conf accepts the list
              only with that signature and never a release numbered lower than
              the highest it accepted. Also signs SHA1SUMS.sizes and, with
              --delta-from, SHA1SUMS.deltas. Without --sign, old signatures
              (*.minisig) are removed.
  --release N Release number in the signature (integer; default: seconds
              since 1970 in UTC, which grow with every publication).
  --keygen KEY.key
              Generates a minisign key pair: the secret key in KEY.key and the
              public one in KEY.pub (neither may exist). Prints the public
              key's line for launcher.conf's UpdatePublicKey.

Secret key password: from the environment variable KIVPUBLISH_KEY_PASSWORD
or, without it, asked on the terminal (no echo); never on the command line.
With --keygen, an empty password (KIVPUBLISH_KEY_PASSWORD set and empty)
writes the key unencrypted, like "minisign -G -W". An unencrypted key
(minisign -W) asks for no password.
  -q, --quiet No progress messages.
  -h, --help  This help.

The files SHA1SUMS, SHA1SUMS.sizes, SHA1SUMS.deltas, VERSAOINFO, *.kivzip and
kivdeltas/*.zstpatch already in the folder are not part of the release and
are replaced. Paths the launcher would refuse (with "..", ":", "\", "@kiv@",
characters Windows forbids or names that differ only in letter case) stop the
publication. Everything written is checked by reading it back with the
launcher's own reader.

Example:
  kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' /srv/kiv/current/win32

Publication in a served folder (the server serves /srv/kiv/current/win32, a
symbolic link to /srv/kiv/releases/win32-41):
  cp -a /build/client /srv/kiv/releases/win32-42
  kivpublish --sign kiv.key --link /srv/kiv/current/win32 /srv/kiv/releases/win32-42

Serving the folder (any static file server does; the launcher asks for
BaseURL + "/" + name; SHA1SUMS with "Cache-Control: no-cache" and the last
answer's validators, and each file with "?i=" and the listed SHA-1, one URL
per content that a cache may keep). With nginx:

  map $uri $kiv_cache {
    ~/(SHA1SUMS(\.minisig|\.deltas|\.deltas\.minisig|\.sizes|\.sizes\.minisig)?|VERSAOINFO)$  "no-cache";
    default                                      "public, max-age=86400";
  }
  server {
    listen 80;
    server_name updates.example.com;
    location /client/kiv/ {
      alias /srv/kiv/;
      types { application/octet-stream kivzip; text/plain SHA1SUMS VERSAOINFO; }
      default_type application/octet-stream;
      add_header Cache-Control $kiv_cache;
      gzip_static on;             # NAME.gz of --precompress to clients that accept gzip
      location ~ /SHA1SUMS$ {     # SHA1SUMS compressed on the fly
        gzip on; gzip_types *; gzip_min_length 1;
        add_header Cache-Control $kiv_cache;
      }
    }
  }

With HTTPS, "listen 443 ssl http2;" lets the launcher download many files
over a single connection (HTTP/2).

and in launcher.conf: BaseURL=http://updates.example.com/client/kiv/current/win32

Exit status: 0 on success; 1 on any error (with the message on stderr);
2 for invalid options.
)",
    .tkivpublishseehelp = "Use kivpublish --help for help.",
    .tkivpublisharchiveneeds = "--archive needs NAME.kivzip=PATTERN[,PATTERN...]",
    .tkivpublishlinkneeds = "--link needs the path of the served link",
    .tkivpublishdeltaneeds = "--delta-from needs the folder of a published release",
    .tkivpublishlauncherneeds = "--launcher needs the launcher package",
    .tkivpublishversionneeds = "--launcher-version needs a value",
    .tkivpublishsignneeds = "--sign needs the secret key file",
    .tkivpublishreleaseneeds = "--release needs an integer",
    .tkivpublishkeygenneeds = "--keygen needs the secret key file",
    .tkivpublishunknownoption = "unknown option \"%s\"",
    .tkivpublishtwofolders = "more than one folder given",
    .tkivpublishkeygenalone = "--keygen does not publish; use it alone",
    .tkivpublishnofolder = "missing the release folder",
    .tkivpublishreleaseneedssign = "--release only goes with --sign",
    .tkivpublishkeypassword = "Secret key password: ",
    .tkivpublishnewkeypassword = "Password of the new key (empty: unencrypted): ",
    .tkivpublishrepeatpassword = "Repeat the password: ",
    .tkivpublishpasswordsdiffer = "the passwords do not match",
    .tkivpublishpasswordneeded = "the key needs a password: set %s or run kivpublish in a terminal",
    .tkivpublishkeypair = "secret key %sin %s, public key in %s",
    .tkivpublishunencrypted = "(unencrypted) ",
    .tkivpacklauncherfile = "launcher %s",
    .tkivpacklauncherzip =
        "launcher %s: already ends with a ZIP archive (a package?); use the launcher executable without a package",
    .tkivpacklaunchersigned =
        "launcher %s: already signed; build the package from the unsigned executable and sign the package",
    .tkivpackbom =
        "launcher.conf: starts with the UTF-8 byte-order mark (BOM), which the launcher would read as part of the "
        "first key; save the file as UTF-8 without BOM",
    .tkivpackspacedkey =
        "launcher.conf, line %s: the key %s is not recognized because of the spaces around \"=\" (name read: \"%s\")",
    .tkivpackbadvalue = "launcher.conf, key %s: %s",
    .tkivpackmissingkey = "launcher.conf: the key %s is missing (or empty)",
    .tkivpackreadback = "check: %s read from the package differs from the original",
    .tkivpacknoconf = "%s: the package does not contain launcher.conf",
    .tkivpublishcannotwrite = "Cannot write \"%s\"",
    .tkivpublishbackslash = "contains \"\\\", which the launcher reads as a separator",
    .tkivpublishmarker = "contains the list's marker \"@kiv@\"",
    .tkivpublishfoldernotfound = "Release folder not found: \"%s\"",
    .tkivpublishversionlength = "The launcher version must be 3 characters long (for example 1.0): \"%s\"",
    .tkivpublishnolink =
        "--link is not possible on this system: Windows does not switch a folder link in a single step",
    .tkivpublishnotalink =
        "\"%s\" is not a symbolic link: move the served folder to another name and publish again with --link, which "
        "creates the link",
    .tkivpublishlinkserves = "\"%s\" already serves the folder \"%s\": publish into a new folder beside it",
    .tkivpublishlauncherneedssign =
        "--launcher needs --sign: a launcher only adopts a package with the publisher's signature",
    .tkivpublisharchivenamerefused = "Archive name refused \"%s\": %s",
    .tkivpublisharchivesuffix = "The archive's name must end in .kivzip: \"%s\"",
    .tkivpublisharchivenopattern = "No pattern for the archive \"%s\"",
    .tkivpublisharchiverepeated = "Archive given twice: \"%s\"",
    .tkivpublishpathrefused = "Path refused \"%s\": %s",
    .tkivpublishemptyfolder = "The release folder has no files: \"%s\"",
    .tkivpublishcaseclash = "Names that differ only in letter case: \"%s\" and \"%s\"",
    .tkivpublishoutsidearchive =
        "\"%s\" is not below the folder of the archive \"%s\" (the launcher extracts it in the archive's folder)",
    .tkivpublisharchivenofiles = "No file matches the patterns of \"%s\"",
    .tkivpublishjarfailed = "\"%s\" could not be rebuilt (--reproducible-jars): %s",
    .tkivpublishcannotread = "Cannot read \"%s\"",
    .tkivpublisharchivediffers = "Archive \"%s\" read back differs in \"%s\"",
    .tkivpublisharchiveincomplete = "Archive \"%s\" read back does not hold all the files",
    .tkivpublishsignaturerelease = "%s does not carry release %s",
    .tkivpublishnotreadback = "%s is not read back whole",
    .tkivpublishcannotremovecopy = "Cannot remove the old compressed copy \"%s\"",
    .tkivpublishversioninfo = "VERSAOINFO read back does not give version %s",
    .tkivpublishlistnotreadback = "SHA1SUMS as written is not read back whole",
    .tkivpublishlistdiffers = "SHA1SUMS read back differs at line %s",
    .tkivpublishpackagerefused = "Launcher package refused \"%s\": %s",
    .tkivpublishpackagetoolarge = "too large for a launcher package",
    .tkivpublishpackagenoversion = "not an executable with a version resource (the build number comes from it)",
    .tkivpublishpackageconfig = "its embedded configuration does not allow a start: %s",
    .tkivpublishpackagenokey =
        "its embedded configuration has no UpdatePublicKey; a launcher that adopted it would accept unsigned lists",
    .tkivpublishcannotcreatefolder = "Cannot create the folder \"%s\"",
    .tkivpublishcannotcopypackage = "Cannot copy the package to \"%s\"",
    .tkivpublishcopysize = "The copy of the package at \"%s\" does not have the original's size",
    .tkivpublishsodium = "libsodium could not be initialized",
    .tkivpublishnotkeyfile = "\"%s\" is not a minisign key file",
    .tkivpublishscryptmemory = "not enough memory to derive the key from the password (scrypt)",
    .tkivpublishkeyexists = "\"%s\" already exists; it was not replaced",
    .tkivpublishnotsecretkey = "\"%s\" is not a minisign secret key (Ed25519)",
    .tkivpublishkeycipher = "\"%s\": secret key encrypted in an unknown way",
    .tkivpublishwrongpassword = "wrong password for the secret key \"%s\"",
    .tkivpublishkeydamaged = "\"%s\": damaged secret key (checksum)",
    .tkivpublishsignaturemismatch = "the signature made does not verify",
    .tkivpublishzstdmemory = "out of memory for the compressor",
    .tkivpublishzstdlevel = "level",
    .tkivpublishzstdsize = "size",
    .tkivpublishzstdcompress = "compression",
    .tkivpublishzstdwindow = "window",
    .tkivpublishzstdprefix = "prefix",
    .tkivpublishtoolarge = "\"%s\" is too large",
    .tkivpublishnotrelease = "\"%s\" is not a published release: no readable SHA1SUMS",
    .tkivpublishchanged = "\"%s\" changed during publishing",
    .tkivpublishjartwice = "the entry \"%s\" appears twice",
    .tkivpublishjarunread = "the entry \"%s\" was not read",
    .tkivpublishjardiffers = "the rebuilt jar differs from the original",
    .tkivpublishgzipinit = "zlib: cannot compress \"%s\"",
    .tkivpublishgzipfailed = "zlib: compressing \"%s\" failed",
    .tkivpublishcannotremove = "Cannot remove \"%s\"",
    .tkivpublishcopydiffers = "Compressed copy of \"%s\" read back differs from the file",
    .tziptoolarge = "Archive larger than 4 GiB",
    .tzipdeflateinit = "zlib: deflateInit2 failed",
    .tzipdeflate = "zlib: deflate failed",
    .tziptoomany = "Too many files for one archive",
    .tkivpublishreading = "Reading the folder %s",
    .tkivpublishjarrewritten = "Jar rebuilt reproducibly: %s",
    .tkivpublishhashing = "Computing SHA-1",
    .tkivpublishzipping = "Archiving %s",
    .tkivpublishchecking = "Checking what was written",
    .tkivpublishdeltas = "Computing patches",
    .tkivpublishcompressing = "Compressing",
    .tkivpublisholdcopyremoved = "Old compressed copy removed: %s (release without --precompress)",
    .tkivpublishlauncherpublished = "Launcher %s published at %s",
    .tkivpublishlistsigned = "SHA1SUMS signed with key %s, release %s",
    .tkivpublisholdsignatureremoved = "Earlier SHA1SUMS.minisig removed (release without --sign)",
    .tkivpublishlinkswitched = "%s now points to %s",
    .tkivpublishcompressedcopies = "%s compressed copies (.gz): %s of %s bytes",
    .tkivpublishsummary = "Published %s files (%s in %s archives, %s patches)",
    .tkivpublishnopatch = "No patch for %s: %s",
    .tkivpublishnopatchmissing = "not in %s",
    .tkivpublishnopatchlimit = "larger than the limit for patches",
    .tkivpublishnopatchchanged = "the file in %s does not match the list there",
    .tkivpublishnopatchlarge = "%s bytes, the whole file compressed takes %s",
    .tkivpublishpatch = "Patch for %s: %s bytes (file: %s, compressed: %s)",
    .tkivpacknotalanguage = "%s: the file's name is not a language tag (fr.txt, pt-PT.txt)",
    .tkivpackcatalogueatline = "line %s: %s",
    .tkivpackcataloguemissing = "message %s is missing",
    .tkivpackcatalogueunknown = "message %s is not a message of the launcher",
    .tkivpackcatalogueduplicate = "message %s appears more than once",
    .tkivpackcatalogueplaceholders = "message %s has the placeholders \"%s\" where the Portuguese text has \"%s\"",
    .tkivpacknotamessage = "not a message (name=text): %s",
};

}  // namespace

const TToolTexts& EnglishToolTexts() { return kEnglish; }

}  // namespace kiv
