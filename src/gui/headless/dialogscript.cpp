// The headless implementation of the dialog functions: answers come from the
// script of dialogscript.h, and every dialog shown is recorded.

#include "gui/headless/dialogscript.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <utility>

#include "gui/headless/state.h"

namespace kiv::headless {
namespace {

// One step of the question script. How picks the rule: Value is read only for Answer, and Caption
// only for Press.
struct TScriptEntry {
  enum { Answer, Press, CloseBox } How;
  TModalResult Value = mrNone;
  std::string Caption;
};

// Picked false stands for a cancel, and Folder is then empty and unused.
struct TFolderEntry {
  bool Picked;
  std::string Folder;
};

// Script is used up by questions and message boxes through Answer, and Folders only by
// SelectDirectory. Both paths append to Shown.
struct TDialogState {
  std::deque<TScriptEntry> Script;
  std::deque<TFolderEntry> Folders;
  std::vector<TShownDialog> Shown;
  std::function<TModalResult(const TShownDialog&)> Handler;
};

// A function-local static, so there is one instance, built on first use. ResetDialogs assigns a
// fresh value to it, so references taken earlier still point to the live state.
TDialogState& State() {
  static TDialogState state;
  return state;
}

// Escape and the close box: the Cancel button when there is one, else no answer.
TModalResult CloseBoxAnswer(const std::vector<TDialogButton>& buttons) {
  for (const auto& b : buttons) {
    if (b.Answer == mrCancel) return mrCancel;
  }
  return mrNone;
}

// The first button marked IsDefault gives the answer. For Yes (default) and No this is Yes's
// answer; with no default button the result is mrNone.
TModalResult DefaultAnswer(const std::vector<TDialogButton>& buttons) {
  for (const auto& b : buttons) {
    if (b.IsDefault) return b.Answer;
  }
  return mrNone;
}

// For title "Save" and text "Quit?" this gives "Save" / "Quit?", which the Fail messages below
// quote.
std::string Describe(const TShownDialog& d) { return "\"" + d.Title + "\" / \"" + d.Text + "\""; }

// A queued script entry always comes before the handler. The handler, and after it the
// default-button rule, are used only once the script is empty.
TModalResult Answer(const TShownDialog& shown) {
  auto& st = State();
  if (st.Script.empty()) {
    if (st.Handler) return st.Handler(shown);
    return DefaultAnswer(shown.Buttons);
  }
  // The entry is popped before it is matched, so an entry that makes Fail throw is used up all the
  // same and is not retried by the next dialog.
  TScriptEntry entry = std::move(st.Script.front());
  st.Script.pop_front();
  switch (entry.How) {
    case TScriptEntry::CloseBox:
      return CloseBoxAnswer(shown.Buttons);
    case TScriptEntry::Answer:
      for (const auto& b : shown.Buttons) {
        if (b.Answer == entry.Value) return b.Answer;
      }
      // Fail never returns, so control cannot fall through into the Press case.
      Fail("scripted answer " + std::to_string(entry.Value) + " matches no button of dialog " + Describe(shown));
    case TScriptEntry::Press:
      for (const auto& b : shown.Buttons) {
        // Both sides have their access markers removed, so a queued "Sim" matches the caption
        // "&Sim".
        if (StripAccel(b.Caption) == StripAccel(entry.Caption)) return b.Answer;
      }
      Fail("scripted caption \"" + entry.Caption + "\" matches no button of dialog " + Describe(shown));
  }
  // Reached only if How holds none of the three enumerators.
  return mrNone;
}

TModalResult Show(TShownDialog shown) {
  auto& st = State();
  // Recorded before answering, so a handler or a thrown script error still
  // leaves the dialog in the record.
  st.Shown.push_back(shown);
  // An index is kept rather than a reference because a handler may show a nested dialog. That
  // pushes to Shown, can reallocate the vector, and so puts the nested record after this one.
  const std::size_t index = st.Shown.size() - 1;
  TModalResult answer = Answer(shown);
  st.Shown[index].Answer = answer;
  // Runs only after an answer was found. When Answer throws, the record keeps mrNone and nothing
  // is reactivated.
  ReactivateActiveForm();
  return answer;
}

}  // namespace

// Replaces the script, the folder queue, the record and the handler in one assignment.
void ResetDialogs() { State() = TDialogState{}; }

void QueueAnswer(TModalResult answer) { State().Script.push_back({TScriptEntry::Answer, answer, {}}); }

void QueuePress(const std::string& caption) { State().Script.push_back({TScriptEntry::Press, mrNone, caption}); }

void QueueCloseBox() { State().Script.push_back({TScriptEntry::CloseBox, mrNone, {}}); }

void QueueFolder(const std::string& folder) { State().Folders.push_back({true, folder}); }

void QueueFolderCancel() { State().Folders.push_back({false, {}}); }

void SetDialogHandler(std::function<TModalResult(const TShownDialog&)> handler) {
  State().Handler = std::move(handler);
}

const std::vector<TShownDialog>& ShownDialogs() { return State().Shown; }

// Counts the unused question entries and folder entries together.
std::size_t PendingAnswers() { return State().Script.size() + State().Folders.size(); }

// Each "&" is dropped, and "&&" gives one "&": "&&Save &As" becomes "&Save As", and a lone "&" at
// the end vanishes.
std::string StripAccel(const std::string& caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace kiv::headless

namespace kiv {

TModalResult QuestionDlg(const std::string& title, const std::string& message, TMsgDlgType kind,
                         const std::vector<TDialogButton>& buttons) {
  headless::TShownDialog shown;
  shown.Kind = headless::TDialogKind::Question;
  shown.Title = title;
  shown.Text = message;
  shown.Type = kind;
  shown.Buttons = buttons;
  return headless::Show(std::move(shown));
}

// The one default OK button means an empty script answers mrOk. A queued entry is still used up
// here, and the result is discarded.
void ShowMessage(const std::string& text) {
  headless::TShownDialog shown;
  shown.Kind = headless::TDialogKind::Message;
  shown.Text = text;
  shown.Type = TMsgDlgType::mtInformation;
  shown.Buttons = {{mrOk, "OK", true}};
  headless::Show(std::move(shown));
}

// This does not go through Show, so it never takes a Script entry or calls the handler. With no
// queued folder it records mrCancel and returns false.
bool SelectDirectory(const std::string& title, const std::string& initialDir, std::string& chosen) {
  auto& st = headless::State();
  headless::TShownDialog shown;
  shown.Kind = headless::TDialogKind::FolderChooser;
  shown.Title = title;
  shown.Text = initialDir;
  st.Shown.push_back(shown);
  if (st.Folders.empty()) {
    st.Shown.back().Answer = mrCancel;
    headless::ReactivateActiveForm();
    return false;
  }
  headless::TFolderEntry entry = std::move(st.Folders.front());
  st.Folders.pop_front();
  st.Shown.back().Answer = entry.Picked ? mrOk : mrCancel;
  // chosen is written only when a folder is picked; on a cancel it keeps its previous value.
  if (entry.Picked) chosen = entry.Folder;
  headless::ReactivateActiveForm();
  return entry.Picked;
}

}  // namespace kiv
