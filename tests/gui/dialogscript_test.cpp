// The headless dialog backend: scripted answers and the record of what was shown.

#include "gui/headless/dialogscript.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kiv {
namespace {

// The dialog state is reset before and after each test, so scripts and records never leak between
// tests.
class DialogScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::ResetDialogs(); }
  void TearDown() override { headless::ResetDialogs(); }

  // Retry is the default button, so an unscripted dialog answers mrRetry.
  static TModalResult AskRetryAbort() {
    return QuestionDlg("Erro", "texto", TMsgDlgType::mtError,
                       {{mrRetry, "&Tentar novamente", true}, {mrAbort, "Desistir"}});
  }
};

TEST_F(DialogScriptTest, RecordsTitleTextKindAndButtons) {
  headless::QueueAnswer(mrAbort);
  EXPECT_EQ(AskRetryAbort(), mrAbort);
  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  const auto& d = headless::ShownDialogs()[0];
  EXPECT_EQ(d.Kind, headless::TDialogKind::Question);
  EXPECT_EQ(d.Title, "Erro");
  EXPECT_EQ(d.Text, "texto");
  EXPECT_EQ(d.Type, TMsgDlgType::mtError);
  ASSERT_EQ(d.Buttons.size(), 2u);
  EXPECT_EQ(d.Buttons[0].Caption, "&Tentar novamente");
  EXPECT_TRUE(d.Buttons[0].IsDefault);
  EXPECT_FALSE(d.Buttons[1].IsDefault);
  EXPECT_EQ(d.Answer, mrAbort);
}

TEST_F(DialogScriptTest, ScriptIsConsumedInOrderThenDefaultButtonAnswers) {
  // Presses are matched by caption with accelerator markers removed.
  headless::QueuePress("Tentar novamente");  // "&" is ignored when matching
  headless::QueueCloseBox();
  EXPECT_EQ(AskRetryAbort(), mrRetry);
  // The close box has no Cancel button to map to here, so the dialog answers mrNone.
  EXPECT_EQ(AskRetryAbort(), mrNone);   // no Cancel button: close box gives no answer
  // Once the queued answers are used up, the default button answers.
  EXPECT_EQ(AskRetryAbort(), mrRetry);  // script empty: the default button
  EXPECT_EQ(headless::ShownDialogs().size(), 3u);
  EXPECT_EQ(headless::PendingAnswers(), 0u);
}

// The close box picks the button whose result is mrCancel, whatever its caption says.
TEST_F(DialogScriptTest, CloseBoxPicksCancelButtonWhenPresent) {
  headless::QueueCloseBox();
  EXPECT_EQ(QuestionDlg("t", "m", TMsgDlgType::mtError, {{mrCancel, "OK", true}}), mrCancel);
}

// An answer that matches no button throws std::logic_error, but the dialog is still recorded,
// which is why two are counted.
TEST_F(DialogScriptTest, ScriptedAnswerMatchingNoButtonIsReported) {
  headless::QueueAnswer(mrYes);
  EXPECT_THROW(AskRetryAbort(), std::logic_error);
  headless::QueuePress("Sim");
  EXPECT_THROW(AskRetryAbort(), std::logic_error);
  EXPECT_EQ(headless::ShownDialogs().size(), 2u);
}

TEST_F(DialogScriptTest, HandlerSeesDialogAndAnswers) {
  std::string seen;
  // A handler answers in place of the script and sees the full record of the dialog.
  headless::SetDialogHandler([&](const headless::TShownDialog& d) {
    seen = d.Text;
    return mrAbort;
  });
  EXPECT_EQ(AskRetryAbort(), mrAbort);
  EXPECT_EQ(seen, "texto");
}

TEST_F(DialogScriptTest, MessageBoxAndFolderChooserAreRecorded) {
  ShowMessage("olá");
  headless::QueueFolder("C:\\Programas\\KIV");
  headless::QueueFolderCancel();
  std::string chosen = "antes";
  EXPECT_TRUE(SelectDirectory("Pasta", "C:\\", chosen));
  EXPECT_EQ(chosen, "C:\\Programas\\KIV");
  // A cancelled chooser returns false and leaves `chosen` as it was.
  EXPECT_FALSE(SelectDirectory("Pasta", "C:\\", chosen));
  EXPECT_EQ(chosen, "C:\\Programas\\KIV");
  EXPECT_FALSE(SelectDirectory("Pasta", "C:\\", chosen));  // nothing scripted: cancelled
  const auto& shown = headless::ShownDialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].Kind, headless::TDialogKind::Message);
  EXPECT_EQ(shown[0].Text, "olá");
  EXPECT_EQ(shown[1].Kind, headless::TDialogKind::FolderChooser);
  // The folder chooser records its starting folder as its Text.
  EXPECT_EQ(shown[1].Text, "C:\\");
}

TEST(StripAccelTest, RemovesMarkersKeepsDoubledAmpersand) {
  EXPECT_EQ(headless::StripAccel("&Próximo >"), "Próximo >");
  // A doubled ampersand stands for one literal "&".
  EXPECT_EQ(headless::StripAccel("A && B"), "A & B");
  EXPECT_EQ(headless::StripAccel(""), "");
}

}  // namespace
}  // namespace kiv
