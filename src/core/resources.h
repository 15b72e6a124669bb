#pragma once
// The catalogue of messages the launcher shows: one table per language with
// the same message names (UTF-8). Brazilian Portuguese is the launcher's own
// text (resources.cpp); English and Latin-American Spanish sit beside it
// (resourcesenglish.cpp, resourcesspanish.cpp); a package may bring more
// (core/catalogue.h). Texts with "%s" are formats for FormatStr; texts ending
// in ": " are prefixes to which the caller appends a count or a file name.
//
// Each message name reads as a `const char*` holding the text of the language
// in use (core/catalogue.h chooses it once, at start); until then, Portuguese.

#include <initializer_list>
#include <string>

#include "platform/messagetext.h"

namespace kiv {

// Every message of every catalogue, in one order: the tables' fields, the
// names a publisher's catalogue file uses, and the ids below all come from it.
#define KIV_MESSAGES(X) \
  X(sinstallinprogress) \
  X(sinstallcomplete) \
  X(screatedirectories) \
  X(sfailedtoinstall) \
  X(scancelinstallationquestion) \
  X(scamposobrigatorios) \
  X(supdateinprogress) \
  X(supdatefailed) \
  X(sstartapplicationfailed) \
  X(skillpreviousapplication) \
  X(smsger0043) \
  X(satualizelauncher) \
  X(screatingdirectories) \
  X(sdownloadingversionfiles) \
  X(sdownloaddescriptorfailed) \
  X(sloadingversionfiles) \
  X(scomparinglocalfiles) \
  X(sfilestoheld) \
  X(sfilestoinstantaneousupgrade) \
  X(sfilestodownload) \
  X(sfilestodelete) \
  X(scopyinginstantaneousupgradefiles) \
  X(scopyingfile) \
  X(sfilecopied) \
  X(sdownloadingapplicationfiles) \
  X(sdownloadingfile) \
  X(sfiledownloaded) \
  X(sdeletingunusedapplicationfiles) \
  X(sdeletingfile) \
  X(sfiledeleted) \
  X(sunwritablelistedname) \
  X(slistunchanged) \
  X(skillpreviousapplicationfailed) \
  X(slistsignaturemissing) \
  X(slistsignatureinvalid) \
  X(slistreleaseolder) \
  X(sduplicatelistedname) \
  X(snotenoughspace) \
  X(swaitingforotherupdate) \
  X(sfolderbusy) \
  X(splacingfiles) \
  X(sfinishingcutupdate) \
  X(splacementrolledback) \
  X(splacementheld) \
  X(srefetchinglist) \
  X(spatchingfile) \
  X(sfilepatched) \
  X(spatchnotused) \
  X(spatchindexnotused) \
  X(sfilelongerthanpublished) \
  X(sfileshorterthanpublished) \
  X(sbytesdownloaded) \
  X(spublishedsizesnotused) \
  X(sreservewouldbebreached) \
 \
  X(suninstallconfirm) \
  X(suninstallkeepuserdata) \
  X(suninstallnothing) \
  X(suninstallcomplete) \
  X(suninstallfailed) \
  X(suninstallclientrunning) \
  X(suninstallneedsadmin) \
  X(ssetupusage) \
  X(ssetupinvalidproxy) \
  X(ssetupunknownoption) \
  X(ssetupinvalidinternaloption) \
  X(ssetupuninstallonlysilent) \
  X(ssetupproxyuserneedsproxy) \
  X(ssetupoptionsneedsilent) \
  X(sinstallneedsadmin) \
  X(ssetupscopeconflict) \
  X(ssetupscopeuseronly) \
  X(ssetupscopemachineonly) \
 \
  /* The wizard's summary, progress and report lines. */ \
  X(ssummarydownloadfrom) \
  X(ssummarylauncherfolder) \
  X(ssummaryappfolder) \
  X(ssummaryfolder) \
  X(ssummarymenuentries) \
  X(ssummarydesktopicon) \
  X(ssummarymanualproxy) \
  X(ssummaryproxyserver) \
  X(ssummaryproxyport) \
  X(ssummaryproxyuser) \
  X(ssummarynoproxy) \
  X(ssavingproxyconfiguration) \
  X(sdeletingproxyconfiguration) \
  X(sinstallsucceeded) \
  X(sinstallfailedreport) \
  X(sclickfinish) \
  X(sselectfolder) \
  /* Whom the installation is for: the wizard's choice and its summary line. */ \
  X(sinstallscopegroup) \
  X(sinstallscopeallusers) \
  X(sinstallscopecurrentuser) \
  X(ssummaryallusers) \
  X(ssummarycurrentuser) \
  /* The header of the proxy settings, on the wizard's page and in the proxy window. */ \
  X(sproxytitle) \
  X(sproxysubtitle) \
  /* The detected-proxy line while the system's proxy is being looked up, and */ \
  /* after a click that has to wait for it. */ \
  X(sdetectingproxy) \
  X(swaitingproxydetection) \
 \
  /* Dialog titles and button captions. "Nao" without the tilde and "OK" in */ \
  /* capitals next to "Ok" are how the dialogs have always read. */ \
  X(sconfirmationtitle) \
  X(serrortitle) \
  X(swarningtitle) \
  X(syesbutton) \
  X(snobutton) \
  X(snobuttonplain) \
  X(sokbutton) \
  X(sokbuttonwarning) \
  X(sretrybutton) \
  X(sgiveupbutton) \
  X(sstartcurrentbutton) \
 \
  /* A client file that another program or its attributes kept from being */ \
  /* replaced or deleted (core/fileinusetext.h builds the text): the file, then */ \
  /* what holds it, each holder as sfileholder (name, process id) with ", " */ \
  /* between them. */ \
  X(sfileinuse) \
  X(sfileholder) \
  X(sfilelocked) \
  X(sfilereadonlyforeign) \
  X(sfileimmutable) \
 \
  /* The wizard's own texts: caption, pages, headers and its row of buttons. */ \
  X(swizardcaption) \
  X(swelcometitle) \
  X(swelcomemessage) \
  X(sinstallparamstitle) \
  X(sinstallparamssubtitle) \
  X(sinstalldirlabel) \
  X(sinstalloptionsgroup) \
  X(screatedesktopicon) \
  X(ssummarytitle) \
  X(ssummarysubtitle) \
  X(sprogresstitle) \
  X(sprogresssubtitle) \
  X(sreadytoinstall) \
  X(sreporttitle) \
  X(sreportsubtitle) \
  X(sbackbutton) \
  X(snextbutton) \
  X(sinstallbutton) \
  X(scancelbutton) \
  X(sfinishbutton) \
  /* The proxy window and the proxy fields it shares with the wizard. */ \
  X(sproxywindowcaption) \
  X(sconfirmbutton) \
  X(snoproxyoption) \
  X(smanualproxyoption) \
  X(sproxyserverfield) \
  X(sproxyportfield) \
  X(sproxyuserfield) \
  X(sproxypasswordfield) \
  X(sdetectednoproxy) \
  X(sdetectedproxy) \
  X(sdirectconnection) \
  X(sdescribedproxy) \
  X(sautoconfignoanswer) \
  /* The silent installation's log and standard error. */ \
  X(ssilentlogerror) \
  X(ssilentlognotinstalled) \
  X(ssilentlogstart) \
  X(ssilentinvalidfolder) \
  X(ssilentlogcurrentuser) \
  X(ssilentlogallusers) \
  X(ssilentlogfolders) \
  X(ssilentlogproxy) \
  X(ssilentlogproxyuser) \
  X(ssilentlogcheckingversion) \
  X(ssilentlogotherversion) \
  X(ssilentloginstalled) \
  /* Installation and removal errors. */ \
  X(sinstallfoldermissing) \
  X(sappfoldernotremovable) \
  X(scannotdeletefile) \
  /* The exception report's heading and labels. */ \
  X(sexceptionheading) \
  X(sexceptionclass) \
  X(sexceptionmessage) \
  /* The folder chooser's title; Portuguese words it as the button beside the folder. */ \
  X(sselectfoldertitle) \
  /* The release fetched in the background while the client runs. */ \
  X(scheckingstagedfiles) \
  X(sstagedlistoffline) \
  /* An installation upgraded where it is. */ \
  X(ssilentlogupgradecurrentuser) \
  X(ssilentlogupgradeallusers) \
  X(ssilentlogkeptproxy) \
  /* What a file, folder or program operation said when it failed: the system's */ \
  /* own text follows each. */ \
  X(scannotmove) \
  X(scannotreplace) \
  X(scannotcopy) \
  X(scannotdelete) \
  X(scannotrename) \
  X(scannotopenfile) \
  X(scannotcreatefile) \
  X(scannotwritefile) \
  X(scannotreadfile) \
  X(scannotsavefile) \
  X(sstreamreaderror) \
  X(sstreamwriteerror) \
  X(sstreamseekerror) \
  X(sinvalidstreamposition) \
  X(scannotopenfolder) \
  X(scannotcreatefolder) \
  X(snotafolder) \
  X(sinvalidpath) \
  X(sfolderchangedwhileread) \
  X(slinkedfolder) \
  X(slinkedfolderowner) \
  X(snotasymlink) \
  X(scannotcreatelink) \
  X(scannotswitchlink) \
  X(scannotstart) \
  X(scannotstartadmin) \
  X(scannotprepareprocess) \
  X(scannotwaitprocess) \
  X(scannotreadexitcode) \
  X(scannotendprocess) \
  X(scannotopenlockfile) \
  X(scannotlock) \
  X(stempfoldermissing) \
  X(scannotcreatetempfolder) \
  X(scannotcopylaunchertemp) \
  X(scannotstartremoval) \
  X(sregistrykeynotcreated) \
  X(sregistrykeynotdeleted) \
  X(sregistryvaluenotset) \
  X(sregistryvaluetype) \
  X(scannotcreateshortcut) \
  X(sshortcutnofolder) \
  X(siconpictureempty) \
  X(scannotwriteicon) \
  X(sunknownpicture) \
  X(stransfercancelled) \
  /* The package's own archive and configuration. */ \
  X(szipnotfound) \
  X(szipcorrupt) \
  X(szipcrc) \
  X(szipmethod) \
  X(szipdataerror) \
  X(sinvalidboolean) \
  X(sinvalidinteger) \
  X(sconfignotfound) \
  X(sconfignegative) \
  X(sconfiginstallscope) \
  X(sconfigonlyadmin) \
  X(sconfignofolder) \
  X(scannotcreatelogfolder) \
  X(scannotopenlogfile) \
  /* A release that could not be put in place as published. */ \
  X(sfolderinplaceoffile) \
  X(sfileinplaceoffolder) \
  X(slinkinplaceoffile) \
  X(sfullfolderinplaceoffile) \
  X(sfileinthewaykept) \
  X(sfiledigestmismatch) \
  X(sarchivemissesfile) \
  X(spatchwrongsize) \
  X(spatchdigestmismatch) \
  X(slistedlaunchername) \
  X(sstagingcancelled) \
  X(swriteoutsidefolder) \
  X(sinvalidproxyport) \
  X(sresponsetoolarge) \
  X(sencodedcontinuation) \
  /* Why a list's signature is refused (after slistsignatureinvalid) and why the */ \
  /* release a user accepted last cannot be read: the path, then the cause. */ \
  X(ssodiumnotstarted) \
  X(sacceptedreleaseunreadable) \
  X(sfiletoolarge) \
  X(snoreleasenumber) \
  X(ssignedbyotherkey) \
  X(ssignaturenotmatchinglist) \
  X(strustedcommentnotsigned) \
  X(strustedcommentnorelease) \
  X(sreleasebelowaccepted) \
  /* A path from the server refused: why (after spathrefused or spathwindowsalias), */ \
  /* what the path names, and the refusals themselves: what, the path, then why. */ \
  X(spathempty) \
  X(spathstartsseparator) \
  X(spathhascolon) \
  X(spathhascontrol) \
  X(spathemptysegment) \
  X(spathdotsegment) \
  X(spathforbiddenchar) \
  X(spathtrailingdot) \
  X(spathdevicename) \
  X(slistedfile) \
  X(slistedarchive) \
  X(sarchiveentry) \
  X(spathrefused) \
  X(spathislink) \
  X(spathwindowsalias) \
  X(spaththroughlink) \
  /* Why the server's file list is refused (after sdownloaddescriptorfailed). */ \
  X(slistnotkivzip) \
  X(slistbadline) \
  X(slistunreadable) \
  X(slistempty) \
  /* A minisign key or signature that is not one: what (sminisignpublickey, */ \
  /* sminisignsignature, sminisignglobalsignature), then the bytes it should hold. */ \
  /* A ZIP entry (szipentry, or szipentryofarchive with the archive) and what is */ \
  /* wrong with it. */ \
  X(sminisignnotbase64) \
  X(sminisignpublickey) \
  X(sminisignsignature) \
  X(sminisignglobalsignature) \
  X(sminisignkeylines) \
  X(sminisignkeyempty) \
  X(sminisignkeyalgorithm) \
  X(sminisignsignatureform) \
  X(sminisignsignaturelines) \
  X(sminisignsignaturealgorithm) \
  X(szipentry) \
  X(szipentryofarchive) \
  X(szipentrypastsize) \
  X(szipentryothername) \
  X(szipentrytoolarge) \
  /* The kind of link a folder turned out to be (in slinkedfolder). */ \
  X(sjunction) \
  X(ssymboliclink) \
  X(sreparsepoint) \
  /* A "Content-Length" header that is no number. */ \
  X(sinvalidlength) \
  /* A system error on a file, then the programs holding it (sfileholder each, */ \
  /* with ", " between them). */ \
  X(sfileheldby) \
  /* Why a patch could not be applied (the file is then downloaded whole). */ \
  X(spatchbasetoolarge) \
  X(spatchnotzstd) \
  X(spatchnoresultsize) \
  X(spatchresulttoolarge) \
  X(spatchnomemory) \
  X(spatchdataafterend) \
  X(spatchcut) \
  X(spatchresultwrongsize)

enum class TMessageId : int {
#define KIV_MESSAGE_ID(name) name,
  KIV_MESSAGES(KIV_MESSAGE_ID)
#undef KIV_MESSAGE_ID
};

#define KIV_MESSAGE_COUNT(name) +1
inline constexpr int kMessageCount = 0 KIV_MESSAGES(KIV_MESSAGE_COUNT);
#undef KIV_MESSAGE_COUNT

// The text of each message in the language in use.
#define KIV_MESSAGE_DECLARE(name) extern const char* const& name;
KIV_MESSAGES(KIV_MESSAGE_DECLARE)
#undef KIV_MESSAGE_DECLARE

// One language's table, written with designated initialisers so that a
// table's fields follow the list's order; a message a table leaves out stays
// null (the catalogue tests refuse it).
struct TCatalogueTexts {
#define KIV_MESSAGE_FIELD(name) const char* name = nullptr;
  KIV_MESSAGES(KIV_MESSAGE_FIELD)
#undef KIV_MESSAGE_FIELD
};

const TCatalogueTexts& PortugueseTexts();
const TCatalogueTexts& EnglishTexts();
const TCatalogueTexts& SpanishTexts();

// The text of message `index` (0 <= index < kMessageCount) in `texts`.
const char* TextOf(const TCatalogueTexts& texts, int index);
// The name of message `index` ("sinstallinprogress"); -1 for a name that is
// not a message.
const char* MessageName(int index);
int MessageIndex(const std::string& name);

// Makes `texts` (kMessageCount texts, each outliving every later read) the
// texts the message names read as. core/catalogue.h is its one caller.
void UseMessageTexts(const char* const* texts);

// `message` (one of the names above) in Portuguese, the logs' language.
const char* PortugueseText(const char* const& message);

// `message` (one of the names above) with its "%s" filled from `arguments`, in
// order, kept as what it says so that it reads in either language (an
// error's words, platform/messagetext.h).
TMessage MessageOf(const char* const& message, std::initializer_list<TMessage> arguments = {});

// `pattern` with its first "%s" replaced by `argument`; nothing else changes
// (a "%" in the argument stays as it is).
std::string FormatStr(const std::string& pattern, const std::string& argument);

}  // namespace kiv
