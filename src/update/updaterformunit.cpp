/*
 * Builds the updater's splash window in code. The constructor registers it in the global
 * UpdaterForm and lays out a borderless 320 x 240 window that never shows in the taskbar: a
 * full-size image, with a status label and a 0 to 100 progress bar anchored to the bottom. It also
 * routes the create, show and close events to the private handlers. The updater then drives the
 * window through SetSplash, SetStatus and SetProgress.
 */
#include "update/updaterformunit.h"

namespace kiv {

TUpdaterForm* UpdaterForm = nullptr;

TUpdaterForm::TUpdaterForm() : TForm("UpdaterForm") {
  UpdaterForm = this;
  SetCaption("UpdaterForm");
  SetBorderStyle(TBorderStyle::bsNone);
  SetBorderIcons(0);
  SetShowInTaskBar(TShowInTaskBar::stNever);
  SetClientSize(320, 240);

  SplashImage.SetBounds(0, 0, 320, 240);
  SplashImage.SetAnchors(akAll);

  // The status line spans the window's width (left, right and bottom
  // anchors): its texts ("v1.0 Atualizando...Baixando arquivo: ...") are far
  // longer than the 105 pixels of the design caption.
  LoadingProgressLabel.SetBounds(0, 208, 320, 10);
  LoadingProgressLabel.SetAnchors(akLeft | akRight | akBottom);
  LoadingProgressLabel.SetCaption("LoadingProgressLabel");
  TFont font;
  font.Name = "Sans";
  font.Height = -9;
  LoadingProgressLabel.SetFont(font);

  LoadingProgressBar.SetBounds(0, 224, 320, 12);
  LoadingProgressBar.SetAnchors(akLeft | akRight | akBottom);
  LoadingProgressBar.SetSmooth(true);
  LoadingProgressBar.SetRange(0, 100);

  OnCreate = [this](TControl&) { FormCreate(); };
  OnShow = [this](TControl&) { FormShow(); };
  OnClose = [this](TForm&, TCloseAction& action) { FormClose(action); };
}

TUpdaterForm::~TUpdaterForm() {
  // The global is cleared only while it still points here, so destroying an older window never
  // unregisters a newer one.
  if (UpdaterForm == this) UpdaterForm = nullptr;
}

void TUpdaterForm::SetSplash(const TPicture* picture) {
  SplashImage.SetPicture(picture);
  if (!picture) return;
  SetClientSize(picture->Width(), picture->Height() + 20);
}

void TUpdaterForm::SetStatus(const std::string& text) { LoadingProgressLabel.SetCaption(GetVersion() + " " + text); }

void TUpdaterForm::SetProgress(int value) { LoadingProgressBar.SetPosition(value); }

void TUpdaterForm::FormCreate() { Updating = false; }

void TUpdaterForm::FormShow() { CentreOnScreen(); }

// Resetting the flag on both create and close lets a later showing start its update again.
void TUpdaterForm::FormClose(TCloseAction&) { Updating = false; }

}  // namespace kiv
