#pragma once
// A client file held open by another process: the stand-in client opens it
// (on Windows sharing nothing) and keeps it until it is ended.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/childprocess.h"
#include "platform/fspath.h"
#include "platform/processlist.h"
#include "platform/sleep.h"
#include "support/testsupport.h"

namespace kiv::testsupport {

class THeldFile {
 public:
  // Starts the holder of `file`; Holding() tells whether it has opened it.
  // `ready` is a file the holder writes once it holds `file`.
  THeldFile(const std::string& file, const std::string& ready)
      : child_(TChildProcess::Start(ClientHelperPath(), {"--kiv-hold=" + file, "--kiv-echo=" + ready, "--kiv-sleep=600000"},
                                    TChildOutput::Discard)) {
    // Starting a process under Wine may take seconds; the holder writes
    // `ready` only after the file is open, or ends at once when it cannot.
    std::error_code error;
    for (int i = 0; i < 1200 && !holding_; ++i) {
      holding_ = std::filesystem::exists(Utf8Path(ready), error);
      if (!holding_) SleepMs(50);
    }
  }
  ~THeldFile() {
    KillProcess(child_->Id());
    child_->Wait();
  }
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

  bool Holding() const { return holding_; }
  TProcessId Id() const { return child_->Id(); }

 private:
  std::unique_ptr<TChildProcess> child_;
  bool holding_ = false;
};

}  // namespace kiv::testsupport
