// Program entry: COM for the GUI thread, then the launch cycle. The process
// ends with the cycle's status (0 on every path of the wizard and the
// update-and-run loop; the silent installation and the uninstallation report
// failures); an error that escapes the cycle is shown through the exception
// report, which ends with status 0.
#include <exception>

#include "app/launcher.h"
#include "core/exceptionreport.h"
#include "core/languagechoice.h"
#include "platform/comapartment.h"
#include "platform/dllsearch.h"
#include "platform/modulefile.h"

int main() {
  // Before anything can load a DLL: the executable may sit in a folder
  // holding files planted by others.
  kiv::RestrictDllSearchToSystem();
  kiv::TComApartment com;
  try {
    // Before the first text: the help, an error loading the package and every
    // window after them speak the language chosen here.
    kiv::UseLauncherLanguage(kiv::ModuleFileName());
    kiv::TLauncher launcher;
    return launcher.Run();
  } catch (const std::exception& error) {
    kiv::ShowExceptionReport(error);
  }
  return 0;
}
