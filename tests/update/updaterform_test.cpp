// The splash window through the headless backend.

#include <gtest/gtest.h>

#include "core/zipfixture.h"
#include "gui/application.h"
#include "gui/headlessfixture.h"
#include "update/updaterformunit.h"

namespace kiv {
namespace {

using UpdaterFormTest = HeadlessTest;

TEST_F(UpdaterFormTest, BorderlessNotInTaskBarWithDesignLayout) {
  auto form = CreateForm<TUpdaterForm>();
  // While the form lives, the global UpdaterForm points to it; destroying it through the reset
  // below sets that global back to null.
  EXPECT_EQ(UpdaterForm, form.get());
  EXPECT_EQ(form->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(form->BorderIcons(), 0u);
  EXPECT_EQ(form->ShowInTaskBar(), TShowInTaskBar::stNever);
  EXPECT_EQ(form->Width(), 320);
  EXPECT_EQ(form->Height(), 240);
  EXPECT_FALSE(form->Updating);
  EXPECT_TRUE(form->LoadingProgressBar.Smooth());
  EXPECT_EQ(form->LoadingProgressBar.Max(), 100);
  EXPECT_EQ(form->LoadingProgressLabel.Font().Height, -9);
  form.reset();
  EXPECT_EQ(UpdaterForm, nullptr);
}

// The window takes the picture's size plus a 20-pixel status row: a 400×300 picture gives 400×320.
// Show then centres it on the screen: (1280−400)/2 = 440 and (1024−320)/2 = 352.
TEST_F(UpdaterFormTest, SplashSizesWindowToPicturePlusStatusRowAndShowCentres) {
  headless::SetScreenSize(1280, 1024);
  auto form = CreateForm<TUpdaterForm>();
  const TPicture picture(fixture::MakePng(400, 300));
  form->SetSplash(&picture);
  EXPECT_EQ(form->Width(), 400);
  EXPECT_EQ(form->Height(), 320);
  ASSERT_NE(form->SplashImage.Picture(), nullptr);
  // The form keeps its own copy of the picture, so the caller's picture may go out of scope after
  // SetSplash.
  EXPECT_NE(form->SplashImage.Picture(), &picture);  // a copy
  EXPECT_EQ(form->SplashImage.Picture()->Width(), 400);
  // The image fills the window; status line and bar keep their place at the bottom.
  EXPECT_EQ(form->SplashImage.Width(), 400);
  EXPECT_EQ(form->SplashImage.Height(), 320);
  EXPECT_EQ(form->LoadingProgressLabel.Top(), 288);
  EXPECT_EQ(form->LoadingProgressBar.Top(), 304);
  EXPECT_EQ(form->LoadingProgressBar.Width(), 400);
  form->Show();
  EXPECT_EQ(form->Left(), 440);
  EXPECT_EQ(form->Top(), 352);
  // An odd remainder is truncated.
  headless::SetScreenSize(1001, 1001);
  // Hiding first, so that the second Show centres the window again on the new screen size.
  form->Hide();
  form->Show();
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 340);
}

TEST_F(UpdaterFormTest, MissingSplashPictureKeepsDesignSize) {
  auto form = CreateForm<TUpdaterForm>();
  form->SetSplash(nullptr);
  EXPECT_EQ(form->Width(), 320);
  EXPECT_EQ(form->Height(), 240);
  EXPECT_EQ(form->SplashImage.Picture(), nullptr);
}

TEST_F(UpdaterFormTest, StatusCarriesVersionAndProgressMovesBar) {
  auto form = CreateForm<TUpdaterForm>();
  form->SetStatus("Atualizando...Baixando arquivos de versão...");
  // The status line is prefixed with the version and a space.
  EXPECT_EQ(form->LoadingProgressLabel.Caption(), "v1.0 Atualizando...Baixando arquivos de versão...");
  form->SetProgress(42);
  EXPECT_EQ(form->LoadingProgressBar.Position(), 42);
  form->SetProgress(100);
  EXPECT_EQ(form->LoadingProgressBar.Position(), 100);
}

TEST_F(UpdaterFormTest, ClosingClearsUpdatingAndEndsTheLoop) {
  auto form = CreateForm<TUpdaterForm>();
  int activations = 0;
  // Activation comes twice: once from Show, and once when the modal dialog closes and gives focus
  // back. The second time, Updating is already set, so the handler returns early.
  form->OnActivate = [&](TControl&) {
    ++activations;
    if (form->Updating) return;  // re-activation while updating
    form->Updating = true;
    QuestionDlg("Erro", "x", TMsgDlgType::mtError, {{mrRetry, "Tentar novamente", true}});  // re-activates
    form->Hide();
    form->Close();
  };
  form->Show();
  // Run returns because the form closed during its first activation; the test expects Close to
  // have cleared Updating.
  Application().Run();  // the update ran in the activation: returns at once
  EXPECT_EQ(activations, 2);
  EXPECT_FALSE(form->Updating);
  EXPECT_FALSE(form->Visible());
}

}  // namespace
}  // namespace kiv
