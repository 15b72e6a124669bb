#include "gui/stdctrls.h"

#include <algorithm>

#include "gui/textutil.h"

namespace kiv {

void TLabel::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Changed(TChange::WordWrap);
}

// ---- TEdit

TEdit::TEdit(TWinControl* parent, std::string name) : TControl(TControlKind::Edit, parent, std::move(name)) {}

void TEdit::SetText(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  // Setting the text puts the caret at its end with no selection, counted in characters.
  selStart_ = gui::Utf8Length(text_);
  selLength_ = 0;
  Changed(TChange::Text);
  if (OnChange) OnChange(*this);
}

void TEdit::SetMaxLength(int n) {
  if (n == maxLength_) return;
  maxLength_ = std::max(n, 0);
  Changed(TChange::MaxLength);
}

void TEdit::SetNumbersOnly(bool v) {
  if (v == numbersOnly_) return;
  numbersOnly_ = v;
  Changed(TChange::NumbersOnly);
}

void TEdit::SetPasswordChar(char32_t c) {
  if (c == passwordChar_) return;
  passwordChar_ = c;
  Changed(TChange::PasswordChar);
}

void TEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  Changed(TChange::ReadOnly);
}

void TEdit::SetSelStart(int start) {
  // After the start is clamped, the length shrinks to fit. Text "hello" with selection (1, 3) and
  // SetSelStart(4) gives (4, 1).
  selStart_ = std::clamp(start, 0, gui::Utf8Length(text_));
  selLength_ = std::min(selLength_, gui::Utf8Length(text_) - selStart_);
  Changed(TChange::Selection);
}

void TEdit::SetSelLength(int length) {
  selLength_ = std::clamp(length, 0, gui::Utf8Length(text_) - selStart_);
  Changed(TChange::Selection);
}

void TEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = gui::Utf8Length(text_);
  Changed(TChange::Selection);
}

char32_t TEdit::NativeKeyPress(char32_t key) {
  // The handler gets the key by reference, so what it leaves (0 to discard) is what the backend
  // inserts.
  if (OnKeyPress) OnKeyPress(*this, key);
  return key;
}

void TEdit::NativeTextChanged(const std::string& text) {
  // No Changed call is made, because the native control already shows this text. The selection is
  // left as the backend reported it.
  if (text == text_) return;
  text_ = text;
  if (OnChange) OnChange(*this);
}

// ---- TMemo

TMemo::TMemo(TWinControl* parent, std::string name) : TControl(TControlKind::Memo, parent, std::move(name)) {}

void TMemo::SyncText() { text_ = gui::JoinLines(lines_); }

void TMemo::SetLines(std::vector<std::string> lines) {
  if (lines == lines_) return;
  lines_ = std::move(lines);
  SyncText();
  Changed(TChange::Lines);
  if (OnChange) OnChange(*this);
}

void TMemo::AddLine(const std::string& line) { AddLines({line}); }

void TMemo::AddLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  // The text grows at its end: a progress log of thousands of lines is not
  // joined anew for every line.
  for (const std::string& line : lines) {
    // The separator goes only between lines, so the first line added to an empty memo gets no
    // leading CR LF.
    if (!lines_.empty()) text_ += "\r\n";
    text_ += line;
    lines_.push_back(line);
  }
  // Holds the count of this call only, not a running total.
  lastAdded_ = lines.size();
  Changed(TChange::LineAdded);
  if (OnChange) OnChange(*this);
}

// Goes through SetLines, so clearing a memo that is already empty fires nothing.
void TMemo::Clear() { SetLines({}); }

void TMemo::SetText(const std::string& text) { SetLines(gui::SplitLines(text)); }

void TMemo::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  Changed(TChange::ReadOnly);
}

void TMemo::SetScrollBars(TScrollStyle s) {
  if (s == scrollBars_) return;
  scrollBars_ = s;
  Changed(TChange::ScrollBars);
}

void TMemo::SetWantReturns(bool v) {
  if (v == wantReturns_) return;
  wantReturns_ = v;
  Changed(TChange::WantReturns);
}

void TMemo::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Changed(TChange::WordWrap);
}

void TMemo::SetVertScrollPos(int pos) {
  // Negative positions become 0, and INT_MAX is passed on as it is. Changed fires even when the
  // position is unchanged, so repeated ScrollToLastLine calls reach the peer.
  vertScrollPos_ = std::max(pos, 0);
  Changed(TChange::ScrollPos);
}

void TMemo::NativeTextChanged(const std::string& text) {
  if (text == text_) return;
  // The lines are split from the new text, but the text is stored as given rather than joined
  // again.
  lines_ = gui::SplitLines(text);
  text_ = text;
  if (OnChange) OnChange(*this);
}

// ---- TButton

TButton::TButton(TWinControl* parent, std::string name) : TControl(TControlKind::Button, parent, std::move(name)) {}

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  Changed(TChange::Default);
}

void TButton::NativeClick() {
  // A click on a button that is hidden or disabled is ignored.
  if (!IsShowing() || !IsEnabled()) return;
  if (OnClick) OnClick(*this);
}

// ---- TRadioButton / TCheckBox

void TButtonControl::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed(TChange::Checked);
}

TRadioButton::TRadioButton(TWinControl* parent, std::string name)
    : TButtonControl(TControlKind::RadioButton, parent, std::move(name)) {}

void TRadioButton::SetChecked(bool checked) {
  // Returning early when nothing changes also means a checked button that is checked again leaves
  // its siblings alone.
  if (checked == checked_) return;
  TButtonControl::SetChecked(checked);
  if (!checked || !Parent()) return;
  for (TControl* c : Parent()->Controls()) {
    if (c != this && c->Kind() == TControlKind::RadioButton)
      static_cast<TRadioButton*>(c)->TButtonControl::SetChecked(false);
  }
}

void TRadioButton::NativeClick() {
  // A click on a button that is already checked changes nothing and fires no OnClick.
  if (!IsShowing() || !IsEnabled() || checked_) return;
  SetChecked(true);
  if (OnClick) OnClick(*this);
}

TCheckBox::TCheckBox(TWinControl* parent, std::string name)
    : TButtonControl(TControlKind::CheckBox, parent, std::move(name)) {}

void TCheckBox::SetChecked(bool checked) { TButtonControl::SetChecked(checked); }

void TCheckBox::NativeClick() {
  if (!IsShowing() || !IsEnabled()) return;
  // The toggle comes first, so OnClick reads the new state.
  SetChecked(!checked_);
  if (OnClick) OnClick(*this);
}

}  // namespace kiv
