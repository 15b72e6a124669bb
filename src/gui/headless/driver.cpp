// The user actions of the headless test API.

#include <algorithm>
#include <stdexcept>

#include "gui/headless/headless.h"
#include "gui/headless/state.h"
#include "gui/textutil.h"

namespace kiv::headless {
namespace {

// Visibility is checked first, so a control that is both hidden and disabled is reported as "not
// showing".
void RequireUsable(const TControl& c, const char* action) {
  if (!c.IsShowing()) Fail(std::string(action) + ": " + c.Name() + " is not showing");
  if (!c.IsEnabled()) Fail(std::string(action) + ": " + c.Name() + " is disabled");
}

void RequireEditable(TEdit& edit, const char* action) {
  RequireUsable(edit, action);
  if (edit.ReadOnly()) Fail(std::string(action) + ": " + edit.Name() + " is read-only");
}

// Replaces the selection of `edit` with `insert` and reports the result as
// the native control would: selection first, then the text.
void ReplaceSelection(TEdit& edit, const std::u32string& insert) {
  // The edit is handled in code points so that SelStart and SelLength, which count characters,
  // index the string directly.
  std::u32string text = gui::DecodeUtf8(edit.Text());
  const auto n = static_cast<int>(text.size());
  // Out-of-range selections are clamped. For text "abc" (n 3) with SelStart 5, start becomes 3 and
  // length min(SelLength, 0) = 0, so the insert is appended.
  const int start = std::min(edit.SelStart(), n);
  const int length = std::min(edit.SelLength(), n - start);
  text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), insert);
  // The caret goes after the inserted text with an empty selection. It is reported before the
  // text, so an OnChange handler already sees the new caret.
  edit.NativeSelectionChanged(start + static_cast<int>(insert.size()), 0);
  edit.NativeTextChanged(gui::EncodeUtf8(text));
}

// A user action stands for the message the loop dispatches: once the
// outermost one has been handled, the loop runs the calls its handlers
// queued (TApplication::QueueAsyncCall) before the next message.
template <class Action>
void AsUserAction(Action&& action) {
  // Counts nested actions: a handler that performs another user action raises depth to 2.
  int& depth = BackendState().ActionDepth;
  ++depth;
  try {
    action();
  } catch (...) {
    // When the action throws, the depth is restored and the error passes on. The queued async
    // calls are not run.
    --depth;
    throw;
  }
  // Only the outermost action runs the queued calls, once all the handlers it triggered have
  // returned.
  if (--depth == 0) Application().RunAsyncCalls();
}

}  // namespace

void Reset() {
  ResetDialogs();
  BackendState() = TBackendState{};
  Application().ResetTerminated();
}

void SetScreenSize(int width, int height) { BackendState().Screen = {width, height}; }

void Click(TButton& button) {
  AsUserAction([&] {
    RequireUsable(button, "Click");
    // The control takes the focus before its click handler runs, as a mouse click gives it.
    button.SetFocus();
    button.NativeClick();
  });
}

void Click(TRadioButton& radio) {
  AsUserAction([&] {
    RequireUsable(radio, "Click");
    radio.SetFocus();
    radio.NativeClick();
  });
}

void Click(TCheckBox& box) {
  AsUserAction([&] {
    RequireUsable(box, "Click");
    box.SetFocus();
    box.NativeClick();
  });
}

void Type(TEdit& edit, const std::string& keys) {
  AsUserAction([&] {
    RequireEditable(edit, "Type");
    edit.SetFocus();
    // One key per code point. A "\b" in keys decodes to 8, the backspace.
    for (char32_t typed : gui::DecodeUtf8(keys)) {
      const char32_t key = edit.NativeKeyPress(typed);
      // 0 means OnKeyPress discarded the key.
      if (key == 0) continue;
      if (key == 8) {
        // With no selection, backspace first selects the character before the caret and then
        // deletes it: for "ab" with the caret at 2 it selects (1, 1) and leaves "a". At caret 0 it
        // does nothing.
        if (edit.SelLength() == 0) {
          if (edit.SelStart() == 0) continue;
          edit.NativeSelectionChanged(edit.SelStart() - 1, 1);
        }
        ReplaceSelection(edit, U"");
        continue;
      }
      // Backspace was handled above, so it is never refused here.
      if (edit.NumbersOnly() && (key < U'0' || key > U'9')) continue;  // refused, as ES_NUMBER does
      // The length the text would have once the selection is removed. With MaxLength 3, text "abc"
      // and one character selected, remaining is 2, so the key replaces the selection.
      const int remaining = gui::Utf8Length(edit.Text()) - edit.SelLength();
      if (edit.MaxLength() > 0 && remaining >= edit.MaxLength()) continue;
      ReplaceSelection(edit, std::u32string(1, key));
    }
  });
}

void Paste(TEdit& edit, const std::string& text) {
  AsUserAction([&] {
    RequireEditable(edit, "Paste");
    edit.SetFocus();
    std::u32string insert = gui::DecodeUtf8(text);
    if (edit.MaxLength() > 0) {
      // For MaxLength 5 and text "abc" with no selection, room is 2, so "wxyz" is cut to "wx". A
      // negative room is clamped to 0, and the selection is then only deleted.
      const int room = edit.MaxLength() - (gui::Utf8Length(edit.Text()) - edit.SelLength());
      insert.resize(static_cast<std::size_t>(std::clamp(room, 0, static_cast<int>(insert.size()))));
    }
    ReplaceSelection(edit, insert);
  });
}

void Type(TMemo& memo, const std::string& keys) {
  AsUserAction([&] {
    RequireUsable(memo, "Type");
    if (memo.ReadOnly()) Fail("Type: " + memo.Name() + " is read-only");
    memo.SetFocus();
    // Keys always act at the end of the text. The memo's caret is not consulted.
    for (char32_t key : gui::DecodeUtf8(keys)) {
      std::string text = memo.Text();
      if (key == U'\n') {
        if (!memo.WantReturns()) {
          if (TForm* form = memo.ParentForm()) {
            // NativeClick itself does nothing when the default button is hidden or disabled.
            if (TButton* b = form->DefaultButton()) b->NativeClick();
          }
          continue;
        }
        text += "\r\n";
      } else if (key == 8) {
        // A trailing CR LF is removed as one unit; otherwise the last code point is removed, and
        // nothing happens on empty text.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
          text.resize(text.size() - 2);
        } else {
          std::u32string t = gui::DecodeUtf8(text);
          if (!t.empty()) t.pop_back();
          text = gui::EncodeUtf8(t);
        }
      } else {
        text += gui::EncodeUtf8(std::u32string(1, key));
      }
      // Called after every key, so typing "ab" fires OnChange twice.
      memo.NativeTextChanged(text);
    }
  });
}

void ClickCloseBox(TForm& form) {
  AsUserAction([&] {
    if (!form.IsShowing()) Fail("ClickCloseBox: " + form.Name() + " is not showing");
    // A borderless form, or one without biSystemMenu in its border icons, has no close box to
    // click.
    if (form.BorderStyle() == TBorderStyle::bsNone || !(form.BorderIcons() & biSystemMenu)) {
      Fail("ClickCloseBox: " + form.Name() + " has no close box");
    }
    form.NativeCloseBox();
  });
}

void PressEnter(TForm& form) {
  AsUserAction([&] {
    if (!form.IsShowing()) Fail("PressEnter: " + form.Name() + " is not showing");
    TControl* focused = form.ActiveControl();
    // The order is: a showing, enabled focused button; then a focused memo that takes returns;
    // then the default button.
    if (focused && focused->Kind() == TControlKind::Button && focused->IsShowing() && focused->IsEnabled()) {
      static_cast<TButton*>(focused)->NativeClick();
      return;
    }
    if (focused && focused->Kind() == TControlKind::Memo && focused->IsShowing() &&
        static_cast<TMemo*>(focused)->WantReturns() && !static_cast<TMemo*>(focused)->ReadOnly()) {
      // Type for the memo is itself a user action, nested here at depth 2. Its own checks make it
      // fail on a disabled memo.
      Type(*static_cast<TMemo*>(focused), "\n");
      return;
    }
    if (TButton* b = form.DefaultButton()) b->NativeClick();
  });
}

void QueueLoopStep(std::function<void()> step) { BackendState().LoopSteps.push_back(std::move(step)); }

std::size_t PendingLoopSteps() { return BackendState().LoopSteps.size(); }

void QueuePumpStep(std::function<void()> step) { BackendState().PumpSteps.push_back(std::move(step)); }

std::size_t ProcessMessagesCount() { return BackendState().ProcessMessagesCalls; }

std::size_t PeerChanges(const TControl& control, TChange what) {
  const auto& changes = BackendState().PeerChanges;
  // The key is the control's address and the change; a pair never recorded counts 0.
  const auto found = changes.find({&control, what});
  return found == changes.end() ? 0 : found->second;
}

}  // namespace kiv::headless
