// Real Win32 windows: texts, fonts and sizes of the native controls, typing
// and pasting into an edit, the question dialog's default button and keys,
// and a close refused by OnClose.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/stdctrls.h"
#include "gui/win32/peer.h"
#include "platform/oserror.h"
#include "platform/windows/wide.h"
#include "proxy/proxyformunit.h"

namespace kiv {
namespace {

HWND HandleOf(const TControl& control) { return static_cast<win32::TWin32Peer*>(control.Peer())->Handle(); }

std::string TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  SendMessageW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
  return Narrow(buffer);
}

struct TSearch {
  std::string Caption;
  HWND Found = nullptr;
};

BOOL CALLBACK MatchCaption(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<TSearch*>(param);
  if (TextOf(hwnd) != search->Caption) return TRUE;
  search->Found = hwnd;
  return FALSE;
}

// The descendant window whose text is `caption`, as a test driver finds it.
HWND FindByCaption(HWND top, const std::string& caption) {
  TSearch search{caption};
  EnumChildWindows(top, MatchCaption, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

LONG FontWeight(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  if (!font || !GetObjectW(font, sizeof(lf), &lf)) return 0;
  return lf.lfWeight;
}

void Type(HWND edit, const std::wstring& keys) {
  for (wchar_t key : keys) SendMessageW(edit, WM_CHAR, key, 1);
}

void Paste(HWND edit, const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory);
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, WM_PASTE, 0, 0);
}

class Win32Gui : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application().Initialize(); }
  void TearDown() override { Application().ProcessMessages(); }
};

TEST_F(Win32Gui, ProxyFormShowsItsCaptionsAsWindowTexts) {
  auto form = CreateForm<TProxyForm>();
  form->Show();
  // Handles what Show left queued before the window's texts and sizes are read.
  Application().ProcessMessages();
  HWND top = HandleOf(*form);
  EXPECT_EQ(TextOf(top), "KIV Desktop - Configuração de Proxy");
  for (const char* caption : {"Sem proxy", "Configuração manual de proxy", "Confirmar", "Servidor", "Porta", "Usuário",
                              "Senha", "Acesso à Internet", "Preencha os campos dos parâmetros de configuração"}) {
    EXPECT_NE(FindByCaption(top, caption), nullptr) << caption;
  }
  RECT client;
  GetClientRect(top, &client);
  const UINT dpi = static_cast<win32::TWin32Peer*>(form->Peer())->Dpi();
  // The client area is the 498 by 324 design size scaled from 96 DPI to the window's DPI. At 144
  // DPI, MulDiv gives 747 by 486.
  EXPECT_EQ(client.right, MulDiv(498, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, MulDiv(324, static_cast<int>(dpi), 96));
  // The header title must carry a bold font and the subtitle a weight below bold.
  EXPECT_GE(FontWeight(HandleOf(form->InstallProxyHeaderTitleStaticText)), FW_BOLD);
  EXPECT_LT(FontWeight(HandleOf(form->InstallProxyHeaderSubTitleStaticText)), FW_BOLD);
  EXPECT_EQ(TextOf(HandleOf(form->ProxyFields.SenhaEdit)), "");
  EXPECT_EQ(SendMessageW(HandleOf(form->ProxyFields.SenhaEdit), EM_GETPASSWORDCHAR, 0, 0), L'*');
  // With no proxy chosen by default, the server edit starts disabled.
  EXPECT_TRUE(SendMessageW(HandleOf(form->ProxyFields.SemProxyRadioButton), BM_GETCHECK, 0, 0) == BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(HandleOf(form->ProxyFields.ServidorEdit)));
}

TEST_F(Win32Gui, PortaTakesTypedDigitsOnlyAndEmptiesPastedNonNumbers) {
  auto form = CreateForm<TProxyForm>();
  // Manual proxy is set first because Porta is disabled while no proxy is chosen, as the assertion
  // below requires.
  form->SetManualProxy(true);
  form->Show();
  HWND porta = HandleOf(form->ProxyFields.PortaEdit);
  ASSERT_TRUE(IsWindowEnabled(porta));

  Type(porta, L"a.-8x0");  // letters and "." refused; "-" refused by the key handler
  EXPECT_EQ(form->GetPorta(), "80");
  EXPECT_EQ(TextOf(porta), "80");
  // Traced: "80" plus "8080" gives "80808", and the final '0' is refused as a sixth character.
  Type(porta, L"8080");  // five characters at most
  EXPECT_EQ(form->GetPorta(), "80808");
  // Backspace passes the filter and removes the last digit, so "80808" becomes "8080".
  Type(porta, L"\b");
  EXPECT_EQ(form->GetPorta(), "8080");

  Paste(porta, L"8a");  // pasting bypasses the key filter; the change handler empties it
  // Paste selects everything first, so the change handler sees "8a" alone, not "8080" with "8a"
  // added.
  EXPECT_EQ(form->GetPorta(), "");
  EXPECT_EQ(TextOf(porta), "");
  Paste(porta, L"-1");  // an integer: kept
  EXPECT_EQ(form->GetPorta(), "-1");
  EXPECT_EQ(TextOf(porta), "-1");

  form->SetPorta("3128");  // code sets the text: the native edit follows
  EXPECT_EQ(TextOf(porta), "3128");
  // Servidor takes letters and dots, unlike Porta.
  Type(HandleOf(form->ProxyFields.ServidorEdit), L"proxy.exemplo");
  EXPECT_EQ(form->GetServidor(), "proxy.exemplo");
}

// What a scripted user does once the dialog is up, and what it saw.
struct TDialogVisit {
  std::wstring Title;
  // Virtual-key code posted once the dialog is visible.
  WPARAM Key = 0;
  std::string DefaultCaption;  // caption of the button drawn as the default one
  std::string Message;
  // Set when the timer found the dialog, so the answer checked below came from the scripted key.
  bool Seen = false;
};
// Global because a thread timer's callback gets no user pointer. It points at the running case's
// visit only while QuestionDlg runs.
TDialogVisit* g_visit = nullptr;

// For each dialog child, records the caption of a button whose type is BS_DEFPUSHBUTTON and the
// text of Static controls. The low four bits of a button style hold its type, so they are
// compared, not tested as a flag. A later Static overwrites an earlier one.
BOOL CALLBACK ReadDialogChild(HWND hwnd, LPARAM) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (lstrcmpiW(cls, L"Button") == 0 && (style & 0x0F) == BS_DEFPUSHBUTTON) g_visit->DefaultCaption = TextOf(hwnd);
  if (lstrcmpiW(cls, L"Static") == 0) g_visit->Message = TextOf(hwnd);
  return TRUE;
}

// Fires from the dialog's modal loop every 50 ms and returns until a visible dialog-class window
// with the expected title exists. It then kills its own timer, so the visit happens exactly once.
void CALLBACK VisitDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", g_visit->Title.c_str());
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_visit->Seen = true;
  EnumChildWindows(dialog, ReadDialogChild, 0);
  // The key goes through the dialog's own loop, as a real key press would.
  HWND focus = GetFocus();
  // Key-down then key-up, each with repeat count 1, the key-up's lParam marking a release. Posting
  // rather than sending lets them arrive in order after this callback returns.
  PostMessageW(focus ? focus : dialog, WM_KEYDOWN, g_visit->Key, 1);
  PostMessageW(focus ? focus : dialog, WM_KEYUP, g_visit->Key, 0xC0000001);
}

TEST_F(Win32Gui, QuestionDialogMarksTheDefaultButtonAndAnswersKeys) {
  struct TCase {
    const char* Name;
    std::vector<TDialogButton> Buttons;
    WPARAM Key;
    const char* Default;
    TModalResult Expected;
  };
  // The fourth case shows Escape goes by the button's result, mrCancel, not by its caption "OK".
  const std::vector<TCase> cases = {
      {"Enter presses the marked default", {{mrYes, "Sim", true}, {mrNo, "Não"}}, VK_RETURN, "Sim", mrYes},
      {"default need not be first",
       {{mrRetry, "Tentar novamente"}, {mrAbort, "Desistir", true}},
       VK_RETURN,
       "Desistir",
       mrAbort},
      {"Escape without a Cancel button", {{mrYes, "Sim", true}, {mrNo, "Nao"}}, VK_ESCAPE, "Sim", mrNone},
      {"Escape presses the Cancel answer", {{mrCancel, "OK", true}}, VK_ESCAPE, "OK", mrCancel},
      {"single button without a mark", {{mrOk, "Ok"}}, VK_RETURN, "Ok", mrOk},
  };
  for (const TCase& c : cases) {
    TDialogVisit visit;
    visit.Title = L"Confirmação";
    visit.Key = c.Key;
    g_visit = &visit;
    // Set before QuestionDlg blocks in its own loop, which dispatches the timer. With no window
    // the system picks the id, and VisitDialog kills the timer by the id it receives.
    SetTimer(nullptr, 0, 50, VisitDialog);
    const TModalResult answer = QuestionDlg("Confirmação", "Deseja realmente cancelar a instalação?\r\nSegunda linha",
                                            TMsgDlgType::mtConfirmation, c.Buttons);
    // Cleared once the dialog returned, since visit goes out of scope at the end of this
    // iteration.
    g_visit = nullptr;
    EXPECT_TRUE(visit.Seen) << c.Name;
    EXPECT_EQ(answer, c.Expected) << c.Name;
    EXPECT_EQ(visit.DefaultCaption, c.Default) << c.Name;
    EXPECT_EQ(visit.Message, "Deseja realmente cancelar a instalação?\r\nSegunda linha") << c.Name;
  }
}

TEST_F(Win32Gui, CloseBoxGoesThroughOnCloseWhichMayRefuse) {
  auto form = CreateForm<TForm>("PlainForm");
  form->SetClientSize(200, 100);
  form->SetCaption("Janela de teste");
  int asked = 0;
  form->OnClose = [&](TForm&, TCloseAction& action) {
    ++asked;
    if (asked == 1) action = TCloseAction::caNone;
  };
  form->Show();
  HWND hwnd = HandleOf(*form);
  // SC_CLOSE reaches WM_CLOSE through default handling, so both close paths run OnClose. The first
  // answer, caNone, keeps the form shown.
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  // The second request, a plain WM_CLOSE, is allowed and hides the form.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(Win32Gui, MainFormLoopRunsUntilTheFormClosesItselfOnActivation) {
  auto form = CreateForm<TForm>("SplashLike");
  // The first form created becomes the main form, whose closing ends Application().Run.
  ASSERT_EQ(Application().MainForm(), form.get());
  form->SetBorderStyle(TBorderStyle::bsNone);
  form->SetShowInTaskBar(TShowInTaskBar::stNever);
  form->SetClientSize(120, 60);
  int activations = 0;
  // Closing the main form inside its own activation must still end the loop. activations staying
  // at 1 shows the nested ProcessMessages did not activate it again.
  form->OnActivate = [&](TControl&) {
    ++activations;
    Application().ProcessMessages();  // long work keeps the window alive like this
    form->Hide();
    form->Close();
  };
  form->Show();
  HWND hwnd = HandleOf(*form);
  EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);  // no task-bar button
  EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION);
  Application().Run();  // returns once the close ended the loop
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

// Same polling as VisitDialog, finding the modal window by title alone. Its button's window text
// keeps the '&' mnemonic marker, so the search is for "&Confirmar", and BM_CLICK runs OnClick.
void CALLBACK PressConfirm(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(nullptr, L"Modal de teste");
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  SendMessageW(FindByCaption(dialog, "&Confirmar"), BM_CLICK, 0, 0);
}

TEST_F(Win32Gui, ModalFormDisablesTheMainFormUntilItCloses) {
  auto main = CreateForm<TForm>("MainForm");
  main->SetClientSize(300, 200);
  main->SetCaption("Principal");
  main->Show();
  HWND mainHwnd = HandleOf(*main);

  auto modal = CreateForm<TForm>("ModalForm");
  modal->SetClientSize(200, 100);
  modal->SetCaption("Modal de teste");
  TButton confirm(modal.get(), "ConfirmButton");
  confirm.SetBounds(50, 40, 100, 25);
  confirm.SetCaption("&Confirmar");
  bool mainWasDisabled = false;
  confirm.OnClick = [&](TControl&) {
    // Checked inside the click, while ShowModal is still running, because the main form is enabled
    // again once it ends.
    mainWasDisabled = !IsWindowEnabled(mainHwnd);
    modal->SetModalResult(mrOk);
  };
  // ShowModal blocks, so the click has to come from a timer that its loop dispatches.
  SetTimer(nullptr, 0, 50, PressConfirm);
  EXPECT_EQ(modal->ShowModal(), mrOk);
  EXPECT_TRUE(mainWasDisabled);
  EXPECT_TRUE(IsWindowEnabled(mainHwnd));
  EXPECT_FALSE(IsWindowVisible(HandleOf(*modal)));
  // Hidden so the main window does not linger into the following tests.
  main->Hide();
}

TEST_F(Win32Gui, EnterInAMemoWithoutWantReturnsPressesTheDefaultButton) {
  auto form = CreateForm<TForm>("MemoForm");
  form->SetClientSize(300, 200);
  TMemo memo(form.get(), "Memo");
  memo.SetBounds(8, 8, 280, 120);
  memo.SetReadOnly(true);
  // Without WantReturns, Enter in the memo is left to the dialog key handling, which presses the
  // default button.
  memo.SetWantReturns(false);
  memo.SetScrollBars(TScrollStyle::ssAutoVertical);
  memo.AddLine("primeira");
  memo.AddLine("segunda");
  TButton next(form.get(), "NextButton");
  next.SetBounds(100, 150, 100, 25);
  next.SetCaption("&Próximo");
  next.SetDefault(true);
  int clicks = 0;
  next.OnClick = [&](TControl&) { ++clicks; };
  form->Show();
  memo.SetFocus();
  HWND memoHwnd = HandleOf(memo);
  ASSERT_EQ(GetFocus(), memoHwnd);
  EXPECT_EQ(TextOf(memoHwnd), "primeira\r\nsegunda");
  EXPECT_TRUE(GetWindowLongPtrW(HandleOf(next), GWL_STYLE) & BS_DEFPUSHBUTTON);
  // Posted and then pumped, so the keys pass through the application's message loop as typed keys
  // do, not straight into the memo's window procedure.
  PostMessageW(memoHwnd, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageW(memoHwnd, WM_KEYUP, VK_RETURN, 0xC0000001);
  Application().ProcessMessages();
  EXPECT_EQ(clicks, 1);
  // Still two lines: the Enter added no line to the memo.
  EXPECT_EQ(memo.Lines().size(), 2u);
  // The focused memo does not get its text selected by the dialog manager.
  DWORD start = 1, end = 1;
  SendMessageW(memoHwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
  form->Hide();
}

// Refuses, through the system's own creation hook, the windows of one text:
// the way to make CreateWindowExW fail for a chosen window.
class TRefuseWindow {
 public:
  // The hook watches only window creations on this thread. The text goes into a static that Proc,
  // a plain callback without user data, can reach, so only one refused text is active at a time.
  explicit TRefuseWindow(const std::wstring& text) {
    Text() = text;
    hook_ = SetWindowsHookExW(WH_CBT, Proc, nullptr, GetCurrentThreadId());
  }
  // Unhooking lets windows with that text be created again. Copies are deleted so one hook is
  // never removed twice.
  ~TRefuseWindow() { UnhookWindowsHookEx(hook_); }
  TRefuseWindow(const TRefuseWindow&) = delete;
  TRefuseWindow& operator=(const TRefuseWindow&) = delete;
  // False when SetWindowsHookExW failed.
  bool Hooked() const { return hook_ != nullptr; }

 private:
  static std::wstring& Text() {
    static std::wstring text;
    return text;
  }
  // Returning nonzero for HCBT_CREATEWND makes the system cancel the creation, so CreateWindowExW
  // fails. Every other notification is passed on unchanged.
  static LRESULT CALLBACK Proc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const CREATESTRUCTW* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
      // lpszName may be null or a resource ordinal rather than a string pointer. Only real strings
      // are compared, exactly and case-sensitively.
      if (create->lpszName && !IS_INTRESOURCE(create->lpszName) && Text() == create->lpszName) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 1;
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook_ = nullptr;
};

TEST_F(Win32Gui, AWindowThatCannotBeCreatedRaisesAndLeavesTheFormHidden) {
  struct TCase {
    const char* Refused;
    bool Modal;
  };
  // Four cases: the form's own window or its button's window refused, each under Show and under
  // ShowModal. Each must raise EOSError and leave the form neither visible nor modal.
  for (const TCase& c : {TCase{"Janela recusada", false}, TCase{"Botão recusado", false},
                         TCase{"Janela recusada", true}, TCase{"Botão recusado", true}}) {
    auto form = CreateForm<TForm>("RefusedForm");
    form->SetClientSize(200, 100);
    form->SetCaption("Janela recusada");
    TButton button(form.get(), "RefusedButton");
    button.SetBounds(10, 10, 120, 25);
    button.SetCaption("Botão recusado");
    {
      // Scoped so the hook is removed before the retry below.
      TRefuseWindow refuse(Widen(c.Refused));
      ASSERT_TRUE(refuse.Hooked());
      if (c.Modal)
        EXPECT_THROW(form->ShowModal(), EOSError) << c.Refused;
      else
        EXPECT_THROW(form->Show(), EOSError) << c.Refused;
    }
    EXPECT_FALSE(form->Visible()) << c.Refused;
    EXPECT_FALSE(form->Modal()) << c.Refused;
    // Once the system allows it, the same form shows with all its windows.
    form->Show();
    EXPECT_TRUE(IsWindowVisible(HandleOf(*form))) << c.Refused;
    EXPECT_NE(HandleOf(button), nullptr) << c.Refused;
    form->Hide();
  }
}

TEST_F(Win32Gui, AQuestionWhoseButtonCannotBeCreatedRaisesInsteadOfAnswering) {
  // The second button's caption is refused, so QuestionDlg must raise rather than return an
  // answer.
  TRefuseWindow refuse(L"Recusado");
  ASSERT_TRUE(refuse.Hooked());
  EXPECT_THROW(QuestionDlg("Pergunta", "Continuar?", TMsgDlgType::mtConfirmation,
                           {{mrYes, "Aceito", true}, {mrNo, "Recusado", false}}),
               EOSError);
}

}  // namespace
}  // namespace kiv
