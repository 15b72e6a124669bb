/*
 * Holds the English wording of the launcher's messages as one compile-time TCatalogueTexts value
 * and hands it out by const reference. The aggregate is built with designated initializers, so the
 * fields must appear in the order TCatalogueTexts declares them. Any field left out is initialized
 * from its default member initializer, or otherwise from an empty initializer, instead of being
 * flagged. Because kEnglish is constexpr, it is constant-initialized. Code that runs during other
 * static initialization can therefore read it without depending on initialization order. Messages
 * break lines with \r\n, while the option list and the placement hint use a plain \n.
 */
#include "core/resources.h"

namespace kiv {
namespace {

// The placeholders of each text are those of its Portuguese text, in the same
// order (core/resources.cpp says what each one receives).
constexpr TCatalogueTexts kEnglish{
    .sinstallinprogress = "Installing...",
    .sinstallcomplete = "Installation complete.",
    .screatedirectories = "The folder \"%s\" does not exist. Do you want to create it?",
    .sfailedtoinstall = "The installation could not continue. Error: %s",
    .scancelinstallationquestion = "Are you sure you want to cancel the installation?",
    .scamposobrigatorios = "The required field %s is empty",
    .supdateinprogress = "Updating...",
    .supdatefailed = "The update could not be completed. Error: %s",
    .sstartapplicationfailed = "The application could not be started. Error: %s",
    .skillpreviousapplication = "%s is already running. Do you want to close it?",
    .smsger0043 = "Could not connect to the KIV Server. Do you want to review the settings?",
    .satualizelauncher =
        "The Talvor KIV setup program is out of date.\r\n"
        "Downloading the latest setup program is recommended.\r\n"
        "Do you want to continue with the outdated version?",
    .screatingdirectories = "Creating the installation folders...",
    .sdownloadingversionfiles = "Downloading version files...",
    .sdownloaddescriptorfailed = "The version file could not be downloaded. Server error: %s",
    .sloadingversionfiles = "Loading version file...",
    .scomparinglocalfiles = "Comparing local files...",
    .sfilestoheld = "Unchanged files: ",
    .sfilestoinstantaneousupgrade = "Update files already available: ",
    .sfilestodownload = "Files to download: ",
    .sfilestodelete = "Files to delete: ",
    .scopyinginstantaneousupgradefiles = "Copying the update files already available...",
    .scopyingfile = "Copying file: ",
    .sfilecopied = "File copied: ",
    .sdownloadingapplicationfiles = "Downloading files...",
    .sdownloadingfile = "Downloading file: ",
    .sfiledownloaded = "File downloaded: ",
    .sdeletingunusedapplicationfiles = "Deleting files that are no longer used...",
    .sdeletingfile = "Deleting file: ",
    .sfiledeleted = "File deleted: ",
    .sunwritablelistedname = "File list refused: Windows cannot write the listed file %s",
    .slistunchanged = "unchanged",
    .skillpreviousapplicationfailed =
        "The running instance of %s could not be closed, so the update cannot be done now. Error: %s",
    .slistsignaturemissing = "The server's file list has no signature (SHA1SUMS.minisig) and was refused: %s",
    .slistsignatureinvalid =
        "The signature of the server's file list does not match the publisher's key; the list was refused: %s",
    .slistreleaseolder =
        "The server's file list belongs to a release older than the one installed and was refused: %s",
    .sduplicatelistedname = "File list refused: the file %s appears in it more than once",
    .snotenoughspace = "Not enough disk space for the update in %s: %s are needed, %s are free",
    .swaitingforotherupdate = "Waiting for another update of this installation to finish...",
    .sfolderbusy =
        "The folder %s is being updated by another run of the launcher (perhaps another user's); try again in a "
        "few moments",
    .splacingfiles = "Installing the files of the new version...",
    .sfinishingcutupdate = "Finishing the interrupted update...",
    .splacementrolledback = "The new version could not be installed; the previous version was kept. %s",
    .splacementheld = "%s\n\nClose the program that is using the file and try again, or start the current version.",
    .srefetchinglist = "A received file does not match the file list; downloading the list again...",
    .spatchingfile = "Applying patch: ",
    .sfilepatched = "File updated by patch: ",
    .spatchnotused = "Patch not used, downloading the whole file: ",
    .spatchindexnotused = "Patches not used, whole files downloaded: ",
    .sfilelongerthanpublished =
        "The server sent more than the published size of the file %s (%s); the download was stopped and the "
        "installed version was not changed",
    .sfileshorterthanpublished =
        "The server sent the file %s incomplete (%s of %s published); the installed version was not changed",
    .sbytesdownloaded = "%s of %s",
    .spublishedsizesnotused = "Published sizes not used: ",
    .sreservewouldbebreached =
        "Not enough disk space for the update in %s: %s more would leave less than %s free (the release does not "
        "give the size of its files)",

    .suninstallconfirm = "Are you sure you want to remove %s and all of its files from this computer?",
    .suninstallkeepuserdata =
        "Do you want to keep the user data (settings, local databases and logs)?\r\n"
        "Choose \"No\" to delete them as well.",
    .suninstallnothing = "%s is not installed on this computer. There is nothing to remove.",
    .suninstallcomplete = "%s was removed from this computer.",
    .suninstallfailed =
        "The removal could not be completed. Error: %s\r\n"
        "Close the programs that are using the files and run the uninstallation again.",
    .suninstallclientrunning = "The application is still running; the removal was canceled.",
    .suninstallneedsadmin = "The uninstallation must be run as an administrator. Error: %s",
    .ssetupusage =
        "Options:\n"
        "  /S                 silent installation, without windows\n"
        "  /PROXY=host:port   manual proxy (optional)\n"
        "  /PROXYUSER=user /PROXYPASS=password  proxy authentication (optional)\n"
        "  /NODESKTOP         do not create the desktop icon\n"
        "  /LOG=file          log of the silent installation\n"
        "  /ALLUSERS          installs for all users of the computer\n"
        "  /CURRENTUSER       installs for the current user only, without administrator rights\n"
        "                     (with neither: the package's choice; if it lets you choose,\n"
        "                     all users when run as an administrator)\n"
        "  /D=folder          installation folder; always the last option, runs to the end of the line\n"
        "  /uninstall [/S]    removes the installation (/S: no questions, keeps the user data);\n"
        "                     with /ALLUSERS or /CURRENTUSER, the one of that kind when both exist\n"
        "  /?                 shows these options\n"
        "Exit code: 0 success; other than 0 failure, with the reason in the log and on standard error.\n",
    .ssetupinvalidproxy = "Invalid proxy (use /PROXY=server:port): ",
    .ssetupunknownoption = "Unknown option: ",
    .ssetupinvalidinternaloption = "Invalid internal option",
    .ssetupuninstallonlysilent = "/uninstall accepts only /S, /ALLUSERS and /CURRENTUSER",
    .ssetupproxyuserneedsproxy = "/PROXYUSER and /PROXYPASS require /PROXY",
    .ssetupoptionsneedsilent = "These options require /S",
    .sinstallneedsadmin = "The installation must be run as an administrator. Error: %s",
    .ssetupscopeconflict = "/ALLUSERS and /CURRENTUSER cannot be used together",
    .ssetupscopeuseronly = "This program can only be installed for the current user (/CURRENTUSER)",
    .ssetupscopemachineonly = "This program can only be installed for all users (/ALLUSERS)",

    .ssummarydownloadfrom = "Download the application from: ",
    .ssummarylauncherfolder = "Install the launcher in the folder: ",
    .ssummaryappfolder = "Install the application in the folder: ",
    .ssummaryfolder = "Install in the folder: ",
    .ssummarymenuentries = "Create Start menu entries; ",
    .ssummarydesktopicon = "Create a desktop icon; ",
    .ssummarymanualproxy = "Manual proxy configuration: ",
    .ssummaryproxyserver = "Server  : ",
    .ssummaryproxyport = "Port    : ",
    .ssummaryproxyuser = "User    : ",
    .ssummarynoproxy = "No proxy",
    .ssavingproxyconfiguration = "Saving the proxy configuration file...",
    .sdeletingproxyconfiguration = "Deleting the proxy configuration file...",
    .sinstallsucceeded = "The application was installed successfully!",
    .sinstallfailedreport = "The application's installation failed!",
    .sclickfinish = "Click \"Finish\" to close the setup program.",
    .sselectfolder = "Browse...",
    .sinstallscopegroup = "Install for",
    .sinstallscopeallusers = "All users of this computer",
    .sinstallscopecurrentuser = "Only for me (no administrator rights)",
    .ssummaryallusers = "Install for all users of the computer; ",
    .ssummarycurrentuser = "Install for the current user only; ",
    .sproxytitle = "Internet Access",
    .sproxysubtitle = "Fill in the configuration settings",
    .sdetectingproxy = "Detecting the proxy in the Windows settings...",
    .swaitingproxydetection = "Waiting for the proxy detection to continue...",

    .sconfirmationtitle = "Confirmation",
    .serrortitle = "Error",
    .swarningtitle = "Warning",
    .syesbutton = "Yes",
    .snobutton = "No",
    .snobuttonplain = "No",
    .sokbutton = "OK",
    .sokbuttonwarning = "OK",
    .sretrybutton = "Try again",
    .sgiveupbutton = "Give up",
    .sstartcurrentbutton = "Start the current version",

    .sfileinuse = "The file \"%s\" is in use by %s.",
    .sfileholder = "%s (process %s)",
    .sfilelocked = "The file \"%s\" is locked by another program or is read-only.",
    .sfilereadonlyforeign =
        "The file \"%s\" is read-only and belongs to another user; only that user or an administrator can release "
        "it.",
    .sfileimmutable =
        "The file \"%s\" is marked as immutable and cannot be replaced or deleted until an administrator removes "
        "that mark.",

    .swizardcaption = "KIV Desktop - Setup Wizard",
    .swelcometitle = "Welcome to the KIV Setup Wizard.",
    .swelcomemessage =
        "This wizard will install KIV on your computer.\r\n\r\n"
        "Click \"Next\" to continue or \"Cancel\" to exit the wizard.",
    .sinstallparamstitle = "Installation Settings",
    .sinstallparamssubtitle = "Fill in the installation settings.",
    .sinstalldirlabel = "Install in:",
    .sinstalloptionsgroup = "Installation Options",
    .screatedesktopicon = "Create a desktop icon.",
    .ssummarytitle = "Installation summary",
    .ssummarysubtitle = "Setup will perform the following steps:",
    .sprogresstitle = "Installing the application.",
    .sprogresssubtitle = "The application is being installed.",
    .sreadytoinstall = "Ready to install...",
    .sreporttitle = "Installation Report",
    .sreportsubtitle = "Fill in the installation settings.",
    .sbackbutton = "&Back",
    .snextbutton = "&Next",
    .sinstallbutton = "&Install",
    .scancelbutton = "&Cancel",
    .sfinishbutton = "&Finish",
    .sproxywindowcaption = "KIV Desktop - Proxy Settings",
    .sconfirmbutton = "OK",
    .snoproxyoption = "No proxy",
    .smanualproxyoption = "Manual proxy configuration",
    .sproxyserverfield = "Server",
    .sproxyportfield = "Port",
    .sproxyuserfield = "User name",
    .sproxypasswordfield = "Password",
    .sdetectednoproxy = "Detected: no proxy in the Windows settings",
    .sdetectedproxy = "Detected: %s (Windows settings)",
    .sdirectconnection = "direct connection",
    .sdescribedproxy = "proxy %s",
    .sautoconfignoanswer = "Automatic configuration (%s) did not answer",
    .ssilentlogerror = "ERROR: ",
    .ssilentlognotinstalled = "Result: not installed (exit code %s)",
    .ssilentlogstart = "Silent installation of %s, launcher %s, server %s",
    .ssilentinvalidfolder = "Invalid installation folder (give a full path): ",
    .ssilentlogcurrentuser = "Installation for the current user only",
    .ssilentlogallusers = "Installation for all users",
    .ssilentlogfolders = "; launcher folder: %s; application folder: %s",
    .ssilentlogproxy = "Proxy: ",
    .ssilentlogproxyuser = ", user ",
    .ssilentlogcheckingversion = "Checking the launcher's version...",
    .ssilentlogotherversion =
        "Warning: the server reports another version of the launcher; the installation goes on with this one.",
    .ssilentloginstalled = "Result: application installed successfully (exit code 0)",
    .sinstallfoldermissing = "No installation folder was given",
    .sappfoldernotremovable = "The application folder cannot be removed: ",
    .scannotdeletefile = "Could not delete the file ",
    .sexceptionheading = "Program exception! \r\nStacktrace:\r\n\r\n",
    .sexceptionclass = "Exception class: ",
    .sexceptionmessage = "Message: ",
    .sselectfoldertitle = "Select Folder",
    .scheckingstagedfiles = "Checking the files of the new version already downloaded...",
    .sstagedlistoffline = "Server out of reach: installing the version downloaded while the application was open",
    .ssilentlogupgradecurrentuser = "Upgrade of the existing installation for the current user only",
    .ssilentlogupgradeallusers = "Upgrade of the existing installation for all users",
    .ssilentlogkeptproxy = "No proxy; the installation's proxy settings are kept",
    .scannotmove = "Cannot move \"%s\" to \"%s\"",
    .scannotreplace = "Cannot replace \"%s\"",
    .scannotcopy = "Cannot copy \"%s\" to \"%s\"",
    .scannotdelete = "Cannot delete \"%s\"",
    .scannotrename = "Cannot rename \"%s\" to \"%s\"",
    .scannotopenfile = "Cannot open the file \"%s\"",
    .scannotcreatefile = "Cannot create the file \"%s\"",
    .scannotwritefile = "Cannot write the file \"%s\"",
    .scannotreadfile = "Cannot read the file \"%s\"",
    .scannotsavefile = "Cannot save \"%s\" to the disk",
    .sstreamreaderror = "File read error",
    .sstreamwriteerror = "File write error",
    .sstreamseekerror = "File seek error",
    .sinvalidstreamposition = "Invalid file position",
    .scannotopenfolder = "Cannot open the folder \"%s\"",
    .scannotcreatefolder = "Cannot create the folder \"%s\"",
    .snotafolder = "\"%s\" is not a folder",
    .sinvalidpath = "Invalid path \"%s\"",
    .sfolderchangedwhileread = "Cannot open the folder \"%s\": \"%s\" changed while it was being read",
    .slinkedfolder =
        "The folder \"%s\" is a link (%s) created by another user; for safety the launcher does not use it.",
    .slinkedfolderowner =
        "The folder \"%s\" is not used: \"%s\" is a symbolic link created by another user (uid %s), which could lead "
        "the update to write or delete files outside the application folder.",
    .snotasymlink = "\"%s\" is not a symbolic link",
    .scannotcreatelink = "Cannot create the link \"%s\"",
    .scannotswitchlink = "Cannot switch \"%s\" in one step on Windows",
    .scannotstart = "Cannot start \"%s\"",
    .scannotstartadmin = "Cannot start \"%s\" as administrator",
    .scannotprepareprocess = "Cannot prepare the start of a program",
    .scannotwaitprocess = "Cannot wait for a program to end",
    .scannotreadexitcode = "Cannot read the exit code of a program",
    .scannotendprocess = "Cannot end process %s",
    .scannotopenlockfile = "Cannot open the lock file \"%s\"",
    .scannotlock = "Cannot lock \"%s\"",
    .stempfoldermissing = "Cannot find the temporary folder",
    .scannotcreatetempfolder = "Cannot create a folder in \"%s\"",
    .scannotcopylaunchertemp = "Cannot copy the launcher to the temporary folder",
    .scannotstartremoval = "Cannot start the removal of the launcher",
    .sregistrykeynotcreated = "Cannot create the registry key \"%s\"",
    .sregistrykeynotdeleted = "Cannot delete the registry key \"%s\"",
    .sregistryvaluenotset = "Cannot write the registry value \"%s\"",
    .sregistryvaluetype = "The registry value \"%s\" is not of the expected type",
    .scannotcreateshortcut = "Cannot create the shortcut \"%s\"",
    .sshortcutnofolder = "Cannot create the shortcut \"%s\": Windows did not give its folder",
    .siconpictureempty = "The icon picture is empty",
    .scannotwriteicon = "Cannot write the icon file \"%s\"",
    .sunknownpicture = "Unknown picture format: %s",
    .stransfercancelled = "transfer cancelled",
    .szipnotfound = "The package holds no embedded ZIP file",
    .szipcorrupt = "Corrupt ZIP file %s",
    .szipcrc = "Invalid CRC checksum while unzipping %s",
    .szipmethod = "Unsupported compression format %s",
    .szipdataerror = "Decompression error: %s",
    .sinvalidboolean = "\"%s\" is not a valid boolean (true or false).",
    .sinvalidinteger = "\"%s\" is not a valid integer",
    .sconfignotfound = "launcher.conf not found in the embedded ZIP file of %s",
    .sconfignegative = "%s: \"%s\" is negative",
    .sconfiginstallscope = "InstallScope: \"%s\" is not machine, user or ask",
    .sconfigonlyadmin = "OnlyAdmin=true goes with InstallScope=machine only",
    .sconfignofolder = "Cannot determine the %s folder",
    .scannotcreatelogfolder = "Cannot create the log folder \"%s\"",
    .scannotopenlogfile = "Cannot open the log file \"%s\"",
    .sfolderinplaceoffile = "The folder \"%s\" stands where a file of the previous version was",
    .sfileinplaceoffolder = "The file \"%s\" stands where a folder of the new version goes",
    .slinkinplaceoffile = "The link \"%s\" stands where a file of the new version goes and could not be deleted",
    .sfullfolderinplaceoffile = "The folder \"%s\" stands where a file of the new version goes and is not empty",
    .sfileinthewaykept =
        "The file \"%s\" stands where \"%s\" of the new version goes and is not deleted: it is a listed file or "
        "protected by the ignore patterns",
    .sfiledigestmismatch =
        "The file \"%s\" received from the server does not match the file list: SHA-1 expected %s, got %s",
    .sarchivemissesfile = "The listed file \"%s\" is missing from the archive \"%s\"",
    .spatchwrongsize = "the patch does not have the size its index gives",
    .spatchdigestmismatch = "the result does not match the list: SHA-1 expected %s, got %s",
    .slistedlaunchername = "File list refused: the name \"%s\" belongs to the launcher",
    .sstagingcancelled = "preparation of the downloaded version interrupted",
    .swriteoutsidefolder = "Cannot write \"%s\" outside \"%s\"",
    .sinvalidproxyport = "Invalid proxy port \"%s\"",
    .sresponsetoolarge = "%s answer larger than the limit of %s bytes; transfer stopped",
    .sencodedcontinuation = "%s Content-Encoding: %s in a continuation asked for without encoding",
};

}  // namespace

// Returns the file-local catalogue, which has internal linkage, so this function is the only route
// other translation units have to it. The object has static storage duration, so the returned
// reference stays valid for the whole run. Every call yields the same const object, which no
// caller can modify.
const TCatalogueTexts& EnglishTexts() { return kEnglish; }

}  // namespace kiv
