// Real Win32 windows: texts, fonts and sizes of the native controls, typing
// and pasting into an edit, the question dialog's default button and keys,
// and a close refused by OnClose.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/application.h"
#include "gui/dialogs.h"
#include "gui/win32/peer.h"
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

// The descendant window whose text is `caption`, as a test driver finds it.
HWND FindByCaption(HWND top, const std::string& caption) {
  struct TSearch {
    std::string Caption;
    HWND Found = nullptr;
  } search{caption};
  EnumChildWindows(
      top,
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<TSearch*>(param);
        if (TextOf(hwnd) != s->Caption) return TRUE;
        s->Found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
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
  Application().ProcessMessages();
  HWND top = HandleOf(*form);
  EXPECT_EQ(TextOf(top), "KIV Desktop - Configuração de Proxy");
  for (const char* caption : {"Sem proxy", "Configuração manual de proxy", "Confirmar", "Servidor", "Porta",
                              "Usuário", "Senha", "Acesso à Internet",
                              "Preencha os campos dos parâmetros de configuração"}) {
    EXPECT_NE(FindByCaption(top, caption), nullptr) << caption;
  }
  RECT client;
  GetClientRect(top, &client);
  const UINT dpi = static_cast<win32::TWin32Peer*>(form->Peer())->Dpi();
  EXPECT_EQ(client.right, MulDiv(498, static_cast<int>(dpi), 96));
  EXPECT_EQ(client.bottom, MulDiv(324, static_cast<int>(dpi), 96));
  EXPECT_GE(FontWeight(HandleOf(form->InstallProxyHeaderTitleStaticText)), FW_BOLD);
  EXPECT_LT(FontWeight(HandleOf(form->InstallProxyHeaderSubTitleStaticText)), FW_BOLD);
  EXPECT_EQ(TextOf(HandleOf(form->SenhaEdit)), "");
  EXPECT_EQ(SendMessageW(HandleOf(form->SenhaEdit), EM_GETPASSWORDCHAR, 0, 0), L'*');
  EXPECT_TRUE(SendMessageW(HandleOf(form->SemProxyRadioButton), BM_GETCHECK, 0, 0) == BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(HandleOf(form->ServidorEdit)));
}

TEST_F(Win32Gui, PortaTakesTypedDigitsOnlyAndEmptiesPastedNonNumbers) {
  auto form = CreateForm<TProxyForm>();
  form->SetManualProxy(true);
  form->Show();
  HWND porta = HandleOf(form->PortaEdit);
  ASSERT_TRUE(IsWindowEnabled(porta));

  Type(porta, L"a.-8x0");  // letters and "." refused; "-" refused by the key handler
  EXPECT_EQ(form->GetPorta(), "80");
  EXPECT_EQ(TextOf(porta), "80");
  Type(porta, L"8080");  // five characters at most
  EXPECT_EQ(form->GetPorta(), "80808");
  Type(porta, L"\b");
  EXPECT_EQ(form->GetPorta(), "8080");

  Paste(porta, L"8a");  // pasting bypasses the key filter; the change handler empties it
  EXPECT_EQ(form->GetPorta(), "");
  EXPECT_EQ(TextOf(porta), "");
  Paste(porta, L"-1");  // an integer: kept
  EXPECT_EQ(form->GetPorta(), "-1");
  EXPECT_EQ(TextOf(porta), "-1");

  form->SetPorta("3128");  // code sets the text: the native edit follows
  EXPECT_EQ(TextOf(porta), "3128");
  Type(HandleOf(form->ServidorEdit), L"proxy.exemplo");
  EXPECT_EQ(form->GetServidor(), "proxy.exemplo");
}

// What a scripted user does once the dialog is up, and what it saw.
struct TDialogVisit {
  std::wstring Title;
  WPARAM Key = 0;
  std::string DefaultCaption;  // caption of the button drawn as the default one
  std::string Message;
  bool Seen = false;
};
TDialogVisit* g_visit = nullptr;

BOOL CALLBACK ReadDialogChild(HWND hwnd, LPARAM) {
  wchar_t cls[32] = {};
  GetClassNameW(hwnd, cls, 32);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (lstrcmpiW(cls, L"Button") == 0 && (style & 0x0F) == BS_DEFPUSHBUTTON) g_visit->DefaultCaption = TextOf(hwnd);
  if (lstrcmpiW(cls, L"Static") == 0) g_visit->Message = TextOf(hwnd);
  return TRUE;
}

void CALLBACK VisitDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = FindWindowW(L"#32770", g_visit->Title.c_str());
  if (!dialog || !IsWindowVisible(dialog)) return;
  KillTimer(nullptr, timer);
  g_visit->Seen = true;
  EnumChildWindows(dialog, ReadDialogChild, 0);
  // The key goes through the dialog's own loop, as a real key press would.
  HWND focus = GetFocus();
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
  const std::vector<TCase> cases = {
      {"Enter presses the marked default", {{mrYes, "Sim", true}, {mrNo, "Não"}}, VK_RETURN, "Sim", mrYes},
      {"default need not be first", {{mrRetry, "Tentar novamente"}, {mrAbort, "Desistir", true}}, VK_RETURN,
       "Desistir", mrAbort},
      {"Escape without a Cancel button", {{mrYes, "Sim", true}, {mrNo, "Nao"}}, VK_ESCAPE, "Sim", mrNone},
      {"Escape presses the Cancel answer", {{mrCancel, "OK", true}}, VK_ESCAPE, "OK", mrCancel},
      {"single button without a mark", {{mrOk, "Ok"}}, VK_RETURN, "Ok", mrOk},
  };
  for (const TCase& c : cases) {
    TDialogVisit visit;
    visit.Title = L"Confirmação";
    visit.Key = c.Key;
    g_visit = &visit;
    SetTimer(nullptr, 0, 50, VisitDialog);
    const TModalResult answer =
        QuestionDlg("Confirmação", "Deseja realmente cancelar a instalação?\r\nSegunda linha", TMsgDlgType::mtConfirmation, c.Buttons);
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
  SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(IsWindowVisible(hwnd));
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(IsWindowVisible(hwnd));
}

}  // namespace
}  // namespace kiv
