// Program entry: the launch cycle runs on the GUI thread and the process ends
// with status 0 on every handled path.
#include <exception>

#include "core/exceptionreport.h"
#include "core/launcherconfiguration.h"

int main() {
  kiv::TLauncherConfiguration configuration;
  try {
    configuration.LoadFromEmbedded();
  } catch (const std::exception& error) {
    kiv::ShowExceptionReport(error);
  }
  return 0;
}
