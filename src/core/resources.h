#pragma once
// The catalogue of messages the launcher shows (Brazilian Portuguese, UTF-8).
// Texts with "%s" are formats for FormatStr; texts ending in ": " are prefixes
// to which the caller appends a count or a file name.

#include <string>

namespace kiv {

extern const char* const sinstallinprogress;
extern const char* const sinstallcomplete;
extern const char* const screatedirectories;
extern const char* const sfailedtoinstall;
extern const char* const scancelinstallationquestion;
extern const char* const scamposobrigatorios;
extern const char* const supdateinprogress;
extern const char* const supdatefailed;
extern const char* const sstartapplicationfailed;
extern const char* const skillpreviousapplication;
extern const char* const smsger0043;
extern const char* const satualizelauncher;
extern const char* const screatingdirectories;
extern const char* const sdownloadingversionfiles;
extern const char* const sdownloaddescriptorfailed;
extern const char* const sloadingversionfiles;
extern const char* const scomparinglocalfiles;
extern const char* const sfilestoheld;
extern const char* const sfilestoinstantaneousupgrade;
extern const char* const sfilestodownload;
extern const char* const sfilestodelete;
extern const char* const scopyinginstantaneousupgradefiles;
extern const char* const scopyingfile;
extern const char* const sfilecopied;
extern const char* const sdownloadingapplicationfiles;
extern const char* const sdownloadingfile;
extern const char* const sfiledownloaded;
extern const char* const sdeletingunusedapplicationfiles;
extern const char* const sdeletingfile;
extern const char* const sfiledeleted;
extern const char* const sunwritablelistedname;
extern const char* const slistunchanged;
extern const char* const skillpreviousapplicationfailed;
extern const char* const slistsignaturemissing;
extern const char* const slistsignatureinvalid;
extern const char* const slistreleaseolder;
extern const char* const sduplicatelistedname;
extern const char* const snotenoughspace;
extern const char* const swaitingforotherupdate;
extern const char* const sfolderbusy;
extern const char* const splacingfiles;
extern const char* const sfinishingcutupdate;
extern const char* const splacementrolledback;
extern const char* const splacementheld;
extern const char* const srefetchinglist;
extern const char* const spatchingfile;
extern const char* const sfilepatched;
extern const char* const spatchnotused;
extern const char* const spatchindexnotused;
extern const char* const sfilelongerthanpublished;
extern const char* const sfileshorterthanpublished;
extern const char* const sbytesdownloaded;
extern const char* const spublishedsizesnotused;
extern const char* const sreservewouldbebreached;

extern const char* const suninstallconfirm;
extern const char* const suninstallkeepuserdata;
extern const char* const suninstallnothing;
extern const char* const suninstallcomplete;
extern const char* const suninstallfailed;
extern const char* const suninstallclientrunning;
extern const char* const suninstallneedsadmin;
extern const char* const ssetupusage;
extern const char* const ssetupinvalidproxy;
extern const char* const ssetupunknownoption;
extern const char* const ssetupinvalidinternaloption;
extern const char* const ssetupuninstallonlysilent;
extern const char* const ssetupproxyuserneedsproxy;
extern const char* const ssetupoptionsneedsilent;
extern const char* const sinstallneedsadmin;
extern const char* const ssetupscopeconflict;
extern const char* const ssetupscopeuseronly;
extern const char* const ssetupscopemachineonly;

// The wizard's summary, progress and report lines.
extern const char* const ssummarydownloadfrom;
extern const char* const ssummarylauncherfolder;
extern const char* const ssummaryappfolder;
extern const char* const ssummaryfolder;
extern const char* const ssummarymenuentries;
extern const char* const ssummarydesktopicon;
extern const char* const ssummarymanualproxy;
extern const char* const ssummaryproxyserver;
extern const char* const ssummaryproxyport;
extern const char* const ssummaryproxyuser;
extern const char* const ssummarynoproxy;
extern const char* const ssavingproxyconfiguration;
extern const char* const sdeletingproxyconfiguration;
extern const char* const sinstallsucceeded;
extern const char* const sinstallfailedreport;
extern const char* const sclickfinish;
extern const char* const sselectfolder;
// Whom the installation is for: the wizard's choice and its summary line.
extern const char* const sinstallscopegroup;
extern const char* const sinstallscopeallusers;
extern const char* const sinstallscopecurrentuser;
extern const char* const ssummaryallusers;
extern const char* const ssummarycurrentuser;
// The header of the proxy settings, on the wizard's page and in the proxy window.
extern const char* const sproxytitle;
extern const char* const sproxysubtitle;
// The detected-proxy line while the system's proxy is being looked up, and
// after a click that has to wait for it.
extern const char* const sdetectingproxy;
extern const char* const swaitingproxydetection;

// Dialog titles and button captions. "Nao" without the tilde and "OK" in
// capitals next to "Ok" are how the dialogs have always read.
extern const char* const sconfirmationtitle;
extern const char* const serrortitle;
extern const char* const swarningtitle;
extern const char* const syesbutton;
extern const char* const snobutton;
extern const char* const snobuttonplain;
extern const char* const sokbutton;
extern const char* const sokbuttonwarning;
extern const char* const sretrybutton;
extern const char* const sgiveupbutton;
extern const char* const sstartcurrentbutton;

// A client file that another program or its attributes kept from being
// replaced or deleted (core/fileinusetext.h builds the text): the file, then
// what holds it, each holder as sfileholder (name, process id) with ", "
// between them.
extern const char* const sfileinuse;
extern const char* const sfileholder;
extern const char* const sfilelocked;
extern const char* const sfilereadonlyforeign;
extern const char* const sfileimmutable;

// The release fetched in the background while the client runs.
extern const char* const scheckingstagedfiles;
extern const char* const sstagedlistoffline;

// `pattern` with its first "%s" replaced by `argument`; nothing else changes
// (a "%" in the argument stays as it is).
std::string FormatStr(const std::string& pattern, const std::string& argument);

}  // namespace kiv
