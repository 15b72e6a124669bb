#pragma once
// The peer of a form: a top-level window of the backend's form class, run
// by the dialog manager (DefDlgProc) so that Tab, Enter on the default
// button, access letters and focus restoring behave as in a dialog box.

#include <windows.h>

#include <map>
#include <vector>

#include "gui/form.h"
#include "gui/win32/peer.h"

namespace kiv::win32 {

class TFormPeer : public TWin32Peer {
 public:
  explicit TFormPeer(TForm& form);
  ~TFormPeer() override;

  void Changed(TChange what) override;
  HBRUSH BackgroundBrush() override;
  void PaintBackground(HDC dc, const RECT& area) override;

  TForm& Form() const { return static_cast<TForm&>(control_); }
  UINT FormDpi() const { return dpi_; }
  // A control id unique in this form.
  int NextId() { return ++lastId_; }
  // Marks the form's default button (BS_DEFPUSHBUTTON, DM_SETDEFID).
  void UpdateDefaultButton();
  // Puts the focus where the form's ActiveControl says (when it can take it).
  void ApplyFocus();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Create();
  DWORD Style() const;
  DWORD ExStyle() const;
  void ApplyFormBounds();
  void ApplyStyles();
  void EnableOthers();
  void DisableOthers();
  void RescaleAll(const TControl& control);

  UINT dpi_ = 96;
  int lastId_ = 1000;
  bool ownUpdate_ = false;      // our own SetWindowPos is running: do not report it back
  std::vector<HWND> disabled_;  // windows disabled while this form is modal
  TBrush background_;
};

}  // namespace kiv::win32
