#pragma once
// The publisher tools' own texts (kivpack, kivpublish): their help, usage
// errors and reports. The same machinery as the launcher's catalogue
// (core/resources.h): one list of names, one table per language with the same
// names, "%s" placeholders in the same order. They are apart from the
// launcher's messages so that neither the launcher nor a publisher's
// catalogue file carries them.
//
// The errors and progress lines of the tools' libraries (kiv_pack,
// kiv_publish, kiv_zip) are tool messages too, named through ToolMessage:
// they read in the language the tool chose, and in Portuguese until it
// chooses (the libraries' tests).
//
// The tools speak the language of the locale (LC_ALL, LC_MESSAGES, LANG, as
// the launcher reads it on POSIX; the user's interface languages on
// Windows): Portuguese or Spanish when asked, English, the README's
// language, otherwise. The launcher's messages the tools pass on (a
// configuration or catalogue refused) follow the same choice.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/messagetext.h"

namespace kiv {

#define KIV_TOOL_MESSAGES(X)        \
  X(tkivpackhelp)                   \
  X(tkivpackseehelp)                \
  X(tkivpackmissingvalue)           \
  X(tkivpackunknownoption)          \
  X(tkivpackshowalone)              \
  X(tkivpackmissingoption)          \
  X(tkivpackwritten)                \
  X(tkivpublishhelp)                \
  X(tkivpublishseehelp)             \
  X(tkivpublisharchiveneeds)        \
  X(tkivpublishlinkneeds)           \
  X(tkivpublishdeltaneeds)          \
  X(tkivpublishlauncherneeds)       \
  X(tkivpublishversionneeds)        \
  X(tkivpublishsignneeds)           \
  X(tkivpublishreleaseneeds)        \
  X(tkivpublishkeygenneeds)         \
  X(tkivpublishunknownoption)       \
  X(tkivpublishtwofolders)          \
  X(tkivpublishkeygenalone)         \
  X(tkivpublishnofolder)            \
  X(tkivpublishreleaseneedssign)    \
  X(tkivpublishkeypassword)         \
  X(tkivpublishnewkeypassword)      \
  X(tkivpublishrepeatpassword)      \
  X(tkivpublishpasswordsdiffer)     \
  X(tkivpublishpasswordneeded)      \
  X(tkivpublishkeypair)             \
  X(tkivpublishunencrypted)         \
  X(tkivpacklauncherfile)           \
  X(tkivpacklauncherzip)            \
  X(tkivpacklaunchersigned)         \
  X(tkivpackbom)                    \
  X(tkivpackspacedkey)              \
  X(tkivpackbadvalue)               \
  X(tkivpackmissingkey)             \
  X(tkivpackreadback)               \
  X(tkivpacknoconf)                 \
  X(tkivpublishcannotwrite)         \
  X(tkivpublishbackslash)           \
  X(tkivpublishmarker)              \
  X(tkivpublishfoldernotfound)      \
  X(tkivpublishversionlength)       \
  X(tkivpublishnolink)              \
  X(tkivpublishnotalink)            \
  X(tkivpublishlinkserves)          \
  X(tkivpublishlauncherneedssign)   \
  X(tkivpublisharchivenamerefused)  \
  X(tkivpublisharchivesuffix)       \
  X(tkivpublisharchivenopattern)    \
  X(tkivpublisharchiverepeated)     \
  X(tkivpublishpathrefused)         \
  X(tkivpublishemptyfolder)         \
  X(tkivpublishcaseclash)           \
  X(tkivpublishoutsidearchive)      \
  X(tkivpublisharchivenofiles)      \
  X(tkivpublishjarfailed)           \
  X(tkivpublishcannotread)          \
  X(tkivpublisharchivediffers)      \
  X(tkivpublisharchiveincomplete)   \
  X(tkivpublishsignaturerelease)    \
  X(tkivpublishnotreadback)         \
  X(tkivpublishcannotremovecopy)    \
  X(tkivpublishversioninfo)         \
  X(tkivpublishlistnotreadback)     \
  X(tkivpublishlistdiffers)         \
  X(tkivpublishpackagerefused)      \
  X(tkivpublishpackagetoolarge)     \
  X(tkivpublishpackagenoversion)    \
  X(tkivpublishpackageconfig)       \
  X(tkivpublishpackagenokey)        \
  X(tkivpublishcannotcreatefolder)  \
  X(tkivpublishcannotcopypackage)   \
  X(tkivpublishcopysize)            \
  X(tkivpublishsodium)              \
  X(tkivpublishnotkeyfile)          \
  X(tkivpublishscryptmemory)        \
  X(tkivpublishkeyexists)           \
  X(tkivpublishnotsecretkey)        \
  X(tkivpublishkeycipher)           \
  X(tkivpublishwrongpassword)       \
  X(tkivpublishkeydamaged)          \
  X(tkivpublishsignaturemismatch)   \
  X(tkivpublishzstdmemory)          \
  X(tkivpublishzstdlevel)           \
  X(tkivpublishzstdsize)            \
  X(tkivpublishzstdcompress)        \
  X(tkivpublishzstdwindow)          \
  X(tkivpublishzstdprefix)          \
  X(tkivpublishtoolarge)            \
  X(tkivpublishnotrelease)          \
  X(tkivpublishchanged)             \
  X(tkivpublishjartwice)            \
  X(tkivpublishjarunread)           \
  X(tkivpublishjardiffers)          \
  X(tkivpublishgzipinit)            \
  X(tkivpublishgzipfailed)          \
  X(tkivpublishcannotremove)        \
  X(tkivpublishcopydiffers)         \
  X(tziptoolarge)                   \
  X(tzipdeflateinit)                \
  X(tzipdeflate)                    \
  X(tziptoomany)                    \
  X(tkivpublishreading)             \
  X(tkivpublishjarrewritten)        \
  X(tkivpublishhashing)             \
  X(tkivpublishzipping)             \
  X(tkivpublishchecking)            \
  X(tkivpublishdeltas)              \
  X(tkivpublishcompressing)         \
  X(tkivpublisholdcopyremoved)      \
  X(tkivpublishlauncherpublished)   \
  X(tkivpublishlistsigned)          \
  X(tkivpublisholdsignatureremoved) \
  X(tkivpublishlinkswitched)        \
  X(tkivpublishcompressedcopies)    \
  X(tkivpublishsummary)             \
  X(tkivpublishnopatch)             \
  X(tkivpublishnopatchmissing)      \
  X(tkivpublishnopatchlimit)        \
  X(tkivpublishnopatchchanged)      \
  X(tkivpublishnopatchlarge)        \
  X(tkivpublishpatch)               \
  X(tkivpacknotalanguage)           \
  X(tkivpackcatalogueatline)        \
  X(tkivpackcataloguemissing)       \
  X(tkivpackcatalogueunknown)       \
  X(tkivpackcatalogueduplicate)     \
  X(tkivpackcatalogueplaceholders)  \
  X(tkivpacknotamessage)

struct TToolTexts {
#define KIV_TOOL_FIELD(name) const char* name = nullptr;
  KIV_TOOL_MESSAGES(KIV_TOOL_FIELD)
#undef KIV_TOOL_FIELD
};

const TToolTexts& PortugueseToolTexts();
const TToolTexts& EnglishToolTexts();
const TToolTexts& SpanishToolTexts();

// The primary language ("pt", "es" or "en") the tools speak for the user's
// languages, most preferred first: the first one Portuguese, Spanish or
// English, as the launcher picks the first it has a catalogue for; else English.
std::string ToolLanguage(const std::vector<std::string>& preferred);

// Chooses the language from the locale for the rest of the process, the
// launcher's messages and the libraries' tool messages included, and returns
// the tools' texts in it.
const TToolTexts& UseToolLanguage();

// The tool message `message` with its "%s" filled from `arguments`, in
// order, as an error carries it: it reads in the language the process chose
// (UseToolLanguage) when the error is made, and in Portuguese for a log.
TMessage ToolMessage(const char* TToolTexts::*message, std::initializer_list<TMessage> arguments = {});

// Every text of `texts` with its name, in the list's order (for the checks
// that the tables agree).
std::vector<std::pair<const char*, const char*>> ToolTextList(const TToolTexts& texts);

}  // namespace kiv
