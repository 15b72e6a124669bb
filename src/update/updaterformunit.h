#pragma once
// TUpdaterForm: the borderless splash window shown while the client's files
// are brought up to date: the client's picture, a status line and a
// progress bar. The updater creates it as the application's main window,
// attaches its update routine to OnActivate and runs the message loop.

#include <string>

#include "gui/comctrls.h"
#include "gui/extctrls.h"
#include "gui/form.h"
#include "gui/picture.h"
#include "gui/stdctrls.h"

namespace kiv {

class TUpdaterForm : public TForm {
 public:
  TUpdaterForm();
  ~TUpdaterForm() override;

  // The image takes a copy of the picture; the window becomes picture width
  // x picture height + 20 (the status line and bar below the picture). A
  // missing picture (null) keeps the design size 320 x 240.
  void SetSplash(const TPicture* picture);
  // Status line: GetVersion(), a space, then `text`.
  void SetStatus(const std::string& text);
  static std::string GetVersion() { return "v1.0"; }
  // Position of the progress bar, 0 to 100.
  void SetProgress(int value);

  // True while the update routine runs for the current showing; the
  // updater's activation handler checks it so that re-activations (a
  // dialog over the splash closing) do not start a second update.
  bool Updating = false;

  TImage SplashImage{this, "SplashImage"};
  TLabel LoadingProgressLabel{this, "LoadingProgressLabel"};
  TProgressBar LoadingProgressBar{this, "LoadingProgressBar"};

 private:
  void FormCreate();
  void FormShow();
  void FormClose(TCloseAction& action);
};

// The window while it exists (set by its constructor, cleared by its destructor).
extern TUpdaterForm* UpdaterForm;

}  // namespace kiv
