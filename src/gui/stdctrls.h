#pragma once
// The standard controls: label, static text, edit, memo, button, radio
// button, check box, group box.

#include <climits>
#include <string>
#include <vector>

#include "gui/control.h"

namespace kiv {

// A caption drawn on the parent, optionally word-wrapped. Takes no focus.
class TLabel : public TControl {
 public:
  TLabel(TWinControl* parent, std::string name) : TControl(TControlKind::Label, parent, std::move(name)) {}
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  // Transparent: the parent's background shows through.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool t) { transparent_ = t; }

 private:
  bool wordWrap_ = false;
  bool transparent_ = true;
};

// A static text: like a label, its own background colour (Color), wraps its
// text within its bounds.
class TStaticText : public TControl {
 public:
  TStaticText(TWinControl* parent, std::string name) : TControl(TControlKind::StaticText, parent, std::move(name)) {}
};

// A key typed into an edit, as a Unicode code point; 8 is backspace.
// An OnKeyPress handler sets it to 0 to discard the key.
using TKeyPressEvent = std::function<void(TControl& sender, char32_t& key)>;

// A one-line edit. Typing goes: OnKeyPress (may discard), then NumbersOnly
// (only digits and backspace pass), then MaxLength. Pasting bypasses
// OnKeyPress and NumbersOnly but respects MaxLength (as Win32 edits do).
// SetText is not limited by MaxLength. Every change of the text fires
// OnChange, whether typed, pasted or set by code; setting the text it
// already has fires nothing.
class TEdit : public TControl {
 public:
  TEdit(TWinControl* parent, std::string name);

  void SetText(const std::string& text) override;

  // Maximum length in characters; 0 = no limit.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool v);
  // Echo character; 0 = the text is shown as it is.
  char32_t PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char32_t c);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);

  // Selection in characters. Set by code (the backend applies it); the
  // values read back are the last ones set, or what the headless backend's
  // typing left.
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelStart(int start);
  void SetSelLength(int length);
  void SelectAll();

  TNotifyEvent OnChange;
  TKeyPressEvent OnKeyPress;

  // Backend side. NativeKeyPress runs OnKeyPress and returns the key to
  // insert (0: discard it); the backend then applies NumbersOnly/MaxLength
  // itself (Win32: ES_NUMBER, EM_LIMITTEXT). NativeTextChanged stores the
  // text the native control now holds and fires OnChange.
  char32_t NativeKeyPress(char32_t key);
  void NativeTextChanged(const std::string& text);
  void NativeSelectionChanged(int start, int length) {
    selStart_ = start;
    selLength_ = length;
  }

 private:
  int maxLength_ = 0;
  bool numbersOnly_ = false;
  char32_t passwordChar_ = 0;
  bool readOnly_ = false;
  int selStart_ = 0;
  int selLength_ = 0;
};

// A multi-line edit holding lines of text. Text() is the lines joined by CR LF.
class TMemo : public TControl {
 public:
  TMemo(TWinControl* parent, std::string name);

  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  void AddLine(const std::string& line);
  // Appends the lines at the end, one OnChange and one change for the peer.
  void AddLines(const std::vector<std::string>& lines);
  // How many lines the last AddLine / AddLines appended (what a peer told
  // LineAdded appends at the end of what it shows).
  std::size_t LastAdded() const { return lastAdded_; }
  void Clear();
  // Splits at CR LF, LF or CR.
  void SetText(const std::string& text) override;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  // Whether Enter inserts a line break (false: Enter goes to the form's default button).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

  // Vertical scroll position in lines; INT_MAX scrolls to the last line.
  int VertScrollPos() const { return vertScrollPos_; }
  void SetVertScrollPos(int pos);
  void ScrollToLastLine() { SetVertScrollPos(INT_MAX); }

  TNotifyEvent OnChange;

  // Backend side: the user edited the text.
  void NativeTextChanged(const std::string& text);

 private:
  void SyncText();
  std::vector<std::string> lines_;
  std::size_t lastAdded_ = 0;
  bool readOnly_ = false;
  TScrollStyle scrollBars_ = TScrollStyle::ssNone;
  bool wantReturns_ = true;
  bool wordWrap_ = true;
  int vertScrollPos_ = 0;
};

// A push button. Caption may carry "&" before the access letter.
class TButton : public TControl {
 public:
  TButton(TWinControl* parent, std::string name);

  // The button Enter presses (see TForm::DefaultButton).
  bool Default() const { return default_; }
  void SetDefault(bool v);

  TNotifyEvent OnClick;

  // Backend side: the user pressed the button (mouse, space, Enter, access key).
  // Does nothing when the button is not showing or not enabled.
  void NativeClick();

 private:
  bool default_ = false;
};

// Base of TRadioButton and TCheckBox.
class TButtonControl : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const { return checked_; }
  virtual void SetChecked(bool checked);
  TNotifyEvent OnClick;

 protected:
  bool checked_ = false;
};

// Radio buttons with the same parent form one group: checking one unchecks
// the others. SetChecked does not fire OnClick.
class TRadioButton : public TButtonControl {
 public:
  TRadioButton(TWinControl* parent, std::string name);
  void SetChecked(bool checked) override;
  // Backend side: the user clicked: the button becomes checked, then OnClick.
  void NativeClick();
};

class TCheckBox : public TButtonControl {
 public:
  TCheckBox(TWinControl* parent, std::string name);
  void SetChecked(bool checked) override;
  // Backend side: the user clicked: the box toggles, then OnClick.
  void NativeClick();
};

// A frame with a caption, holding other controls.
class TGroupBox : public TWinControl {
 public:
  TGroupBox(TWinControl* parent, std::string name) : TWinControl(TControlKind::GroupBox, parent, std::move(name)) {}
};

}  // namespace kiv
