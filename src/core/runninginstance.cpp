#include "core/runninginstance.h"

#include "core/questions.h"
#include "core/resources.h"
#include "gui/dialogs.h"
#include "platform/processlist.h"

namespace kiv {

bool CheckRunningInstance(const std::string& programName, const std::string& appExecutablePath) {
  const TProcessId running = FindProcessByName(appExecutablePath);
  if (running == 0) return true;
  const TModalResult answer = QuestionDlg(programName, FormatStr(skillpreviousapplication, programName),
                                          TMsgDlgType::mtConfirmation, YesNaoButtons());
  if (answer != mrYes) return false;
  KillProcess(running);
  return true;
}

}  // namespace kiv
