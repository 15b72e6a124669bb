/*
 * Finds a client process by its full path, asks whether to end it, and keeps ending it through
 * endProcess until it is gone or the user gives up; true lets the update proceed.
 */
#include "core/runninginstance.h"

#include "core/questions.h"
#include "core/resources.h"
#include "gui/dialogs.h"
#include "platform/exception.h"

namespace kiv {

bool CheckRunningInstance(const std::string& programName, const std::string& clientPath,
                          const TEndProcess& endProcess, std::string* notEnded) {
  TProcessId running = FindProcessByName(clientPath);
  if (running == 0) return true;
  const TModalResult answer = QuestionDlg(programName, FormatStr(skillpreviousapplication, programName),
                                          TMsgDlgType::mtConfirmation, YesNaoButtons());
  if (answer != mrYes) return false;
  for (;;) {
    try {
      endProcess(running);
      return true;
    } catch (const Exception& error) {
      const std::string text = ErrorText(error);
      const std::string message = FormatStr(FormatStr(skillpreviousapplicationfailed, programName), text);
      if (QuestionDlg(programName, message, TMsgDlgType::mtError, RetryGiveUpButtons()) != mrRetry) {
        if (notEnded != nullptr) *notEnded = ErrorLogText(error);
        return false;
      }
    }
    // A retry looks again, since the copy may have exited meanwhile, and then ends whatever
    // process now holds the path.
    running = FindProcessByName(clientPath);
    if (running == 0) return true;
  }
}

}  // namespace kiv
