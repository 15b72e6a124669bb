// The portable toolkit driven through the headless backend: layout,
// events, focus, message loops and the user actions of the test API.

#include <gtest/gtest.h>

#include "gui/application.h"
#include "gui/headlessfixture.h"

namespace kiv {
namespace {

// Members are built in declaration order before the constructor body runs. Radio1, Radio2, Check
// and Bottom are children of Panel; the rest belong to the form. Panel, Ok and Edit get tab orders
// 0, 1 and 2, and Memo keeps its default.
class TTestForm : public TForm {
 public:
  TTestForm() : TForm("TestForm") {
    SetCaption("Teste");
    SetClientSize(300, 200);
    Edit.SetBounds(10, 10, 100, 23);
    Edit.SetTabOrder(2);
    Ok.SetBounds(10, 50, 80, 25);
    Ok.SetCaption("&OK");
    Ok.SetTabOrder(1);
    Panel.SetBounds(0, 100, 300, 100);
    Panel.SetTabOrder(0);
    Right.SetBounds(200, 10, 80, 20);
    // A top and right anchor keeps the label's distance to the right edge as the form resizes.
    Right.SetAnchors(akTop | akRight);
    Stretch.SetBounds(10, 70, 280, 20);
    // Anchored on all sides, the label stretches in both directions with the form.
    Stretch.SetAnchors(akAll);
    Bottom.SetBounds(10, 60, 50, 20);
    Bottom.SetAnchors(akLeft | akBottom);
    Radio1.SetChecked(true);
  }
  TEdit Edit{this, "Edit"};
  TButton Ok{this, "Ok"};
  TPanel Panel{this, "Panel"};
  TRadioButton Radio1{&Panel, "Radio1"};
  TRadioButton Radio2{&Panel, "Radio2"};
  TCheckBox Check{&Panel, "Check"};
  TLabel Right{this, "Right"};
  TLabel Stretch{this, "Stretch"};
  TLabel Bottom{&Panel, "Bottom"};
  TMemo Memo{this, "Memo"};
};

using ToolkitTest = HeadlessTest;

TEST_F(ToolkitTest, ResizingMovesAndStretchesAnchoredChildren) {
  auto form = CreateForm<TTestForm>();
  // Growing by 100 wide and 60 high moves Right from 200 to 300 and makes Stretch 380 by 80.
  form->SetClientSize(400, 260);  // +100, +60
  EXPECT_EQ(form->Right.Left(), 300);
  EXPECT_EQ(form->Right.Width(), 80);
  EXPECT_EQ(form->Stretch.Width(), 380);
  EXPECT_EQ(form->Stretch.Height(), 80);
  EXPECT_EQ(form->Edit.Left(), 10);  // top-left: stays
  // The panel is anchored top-left: it does not grow, so its bottom-anchored child stays too.
  EXPECT_EQ(form->Bottom.Top(), 60);
  // The panel grows 50 taller, so its bottom-anchored child moves from 60 to 110.
  form->Panel.SetBounds(0, 100, 300, 150);
  EXPECT_EQ(form->Bottom.Top(), 110);
}

TEST_F(ToolkitTest, OuterSizeFollowsBorderAndCentringUsesIt) {
  auto form = CreateForm<TTestForm>();
  // The outer size adds the frame; bsNone removes it, so the outer size equals the client size.
  EXPECT_EQ(form->Width(), 300 + headless::kFrameSize.Width);
  form->SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(form->Width(), 300);
  EXPECT_EQ(form->ClientHeight(), 200);
  headless::SetScreenSize(1001, 701);
  form->CentreOnScreen();
  // (1001 - 300) / 2 = 350.5 becomes 350, and (701 - 200) / 2 = 250.5 becomes 250.
  EXPECT_EQ(form->Left(), 350);  // (1001 - 300) / 2 truncated
  EXPECT_EQ(form->Top(), 250);
  headless::SetScreenSize(200, 100);  // smaller than the window: negative, truncated toward zero
  form->CentreOnScreen();
  // (200 - 300) / 2 and (100 - 200) / 2 both give -50.
  EXPECT_EQ(form->Left(), -50);
  EXPECT_EQ(form->Top(), -50);
}

TEST_F(ToolkitTest, RadioButtonsOfOneParentFormAGroup) {
  auto form = CreateForm<TTestForm>();
  int clicks = 0;
  form->Radio2.OnClick = [&](TControl&) { ++clicks; };
  // Checking by code still unchecks Radio1 but fires no OnClick.
  form->Radio2.SetChecked(true);  // by code: no OnClick
  EXPECT_FALSE(form->Radio1.Checked());
  EXPECT_EQ(clicks, 0);
  form->Radio2.SetChecked(false);  // unchecking leaves the other as it is
  EXPECT_FALSE(form->Radio1.Checked());
  form->Show();
  headless::Click(form->Radio2);
  // A click on a radio button that is already checked changes nothing, so only one OnClick fires.
  headless::Click(form->Radio2);  // already checked: no second OnClick
  EXPECT_EQ(clicks, 1);
  headless::Click(form->Radio1);
  EXPECT_TRUE(form->Radio1.Checked());
  EXPECT_FALSE(form->Radio2.Checked());
  headless::Click(form->Check);
  EXPECT_TRUE(form->Check.Checked());
  EXPECT_TRUE(form->Radio1.Checked());  // a check box is not part of the group
}

TEST_F(ToolkitTest, TypingGoesThroughKeyPressThenDigitsOnlyThenLimit) {
  auto form = CreateForm<TTestForm>();
  form->Show();
  TEdit& e = form->Edit;
  std::vector<std::string> changes;
  e.OnChange = [&](TControl&) { changes.push_back(e.Text()); };
  // OnKeyPress may rewrite the key; setting it to 0 drops the key.
  e.OnKeyPress = [](TControl&, char32_t& key) {
    if (key == U'x') key = 0;
  };
  // "x" is dropped, so OnChange fires once for each of the three keys that were accepted.
  headless::Type(e, "axçb");
  EXPECT_EQ(e.Text(), "açb");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "aç", "açb"}));
  // Two backspaces remove "b" and then "ç", which counts as one character.
  headless::Type(e, "\b\b");
  EXPECT_EQ(e.Text(), "a");
  e.SetNumbersOnly(true);
  e.SetMaxLength(3);
  // Digits-only drops "." and "-", and the limit of 3 keeps "a" plus the first two digits.
  headless::Type(e, "1.2-34");
  EXPECT_EQ(e.Text(), "a12");
  headless::Paste(e, "zz");  // the limit still holds for a paste
  EXPECT_EQ(e.Text(), "a12");
  e.SetText("");
  // With the limit of 3, "-7a9" is cut to "-7a".
  headless::Paste(e, "-7a9");  // a paste bypasses digits-only, cut at the limit
  EXPECT_EQ(e.Text(), "-7a");
  e.SelectAll();
  headless::Type(e, "5");  // the first key replaces the selection
  EXPECT_EQ(e.Text(), "5");
}

TEST_F(ToolkitTest, ActionsOnHiddenOrDisabledControlsAreRefused) {
  auto form = CreateForm<TTestForm>();
  // Each refused action both throws and is recorded in Errors, so three are counted. The reset
  // then clears them before TearDown checks for them.
  EXPECT_THROW(headless::Click(form->Ok), std::logic_error);  // form not shown
  form->Show();
  form->Panel.SetEnabled(false);
  // Disabling the panel makes its children report themselves disabled.
  EXPECT_FALSE(form->Check.IsEnabled());
  EXPECT_THROW(headless::Click(form->Check), std::logic_error);
  form->Edit.SetReadOnly(true);
  EXPECT_THROW(headless::Type(form->Edit, "a"), std::logic_error);
  EXPECT_EQ(headless::Errors().size(), 3u);
  headless::Reset();  // the misuse above was intended
}

TEST_F(ToolkitTest, CloseRefusedByOnCloseKeepsTheForm) {
  auto form = CreateForm<TTestForm>();
  bool allow = false;
  form->OnClose = [&](TForm&, TCloseAction& action) {
    // caNone keeps the form open; leaving the action as it is lets the close box hide the form.
    if (!allow) action = TCloseAction::caNone;
  };
  form->Show();
  headless::ClickCloseBox(*form);
  EXPECT_TRUE(form->Visible());
  allow = true;
  headless::ClickCloseBox(*form);
  EXPECT_FALSE(form->Visible());
}

TEST_F(ToolkitTest, RunEndsWhenMainFormClosesAndCanRunAgain) {
  // The second pass shows that Run can run again and that destroying the main form clears
  // MainForm.
  for (int pass = 0; pass < 2; ++pass) {
    auto form = CreateForm<TTestForm>();
    ASSERT_EQ(Application().MainForm(), form.get());
    int clicks = 0;
    form->Ok.OnClick = [&](TControl&) {
      ++clicks;
      form->Close();
    };
    form->Show();
    // Each queued step stands for one message that the loop dispatches.
    headless::QueueLoopStep([&] { headless::Type(form->Edit, "a"); });
    headless::QueueLoopStep([&] { headless::Click(form->Ok); });
    Application().Run();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(headless::PendingLoopSteps(), 0u);
    form.reset();
    EXPECT_EQ(Application().MainForm(), nullptr);
  }
}

TEST_F(ToolkitTest, QueuedCallsRunFromTheLoopAfterTheHandler) {
  auto form = CreateForm<TTestForm>();
  std::vector<std::string> order;
  form->Ok.OnClick = [&](TControl&) {
    // Queued calls do not run inside the handler, even when it pumps messages. The loop runs them
    // after the handler returns, in queue order and including a call queued by another call,
    // before the next step.
    form->QueueCall([&] {
      order.push_back("first");
      form->QueueCall([&] { order.push_back("queued by a call"); });
    });
    form->QueueCall([&] { order.push_back("second"); });
    Application().ProcessMessages();  // the handler's own pumping runs none of them
    order.push_back("handler");
  };
  form->Show();
  headless::QueueLoopStep([&] { form->Ok.OnClick(form->Ok); });  // the click message, dispatched by the loop
  headless::QueueLoopStep([&] {
    order.push_back("next message");
    form->Close();
  });
  Application().Run();
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "first", "second", "queued by a call", "next message"}));

  // The calls of a form that is gone are dropped, not run.
  bool ran = false;
  // Destroying the form drops its pending call: RunAsyncCalls reports that nothing ran.
  form->QueueCall([&] { ran = true; });
  form.reset();
  EXPECT_FALSE(Application().RunAsyncCalls());
  EXPECT_FALSE(ran);
}

TEST_F(ToolkitTest, RunReturnsAtOnceWhenMainFormClosedBeforeTheLoop) {
  auto form = CreateForm<TTestForm>();
  // The work runs in the activation of Show and closes the form itself.
  form->OnActivate = [&](TControl&) { form->Close(); };
  form->Show();
  Application().Run();  // would throw "no queued step" if it waited
  EXPECT_FALSE(form->Visible());
}

TEST_F(ToolkitTest, ShowModalReturnsResultAndClosingGivesCancel) {
  auto main = CreateForm<TTestForm>();
  auto modal = CreateForm<TTestForm>();
  EXPECT_EQ(Application().MainForm(), main.get());
  main->Show();
  // SetModalResult ends ShowModal with that result and hides the modal form.
  headless::QueueLoopStep([&] { modal->SetModalResult(mrOk); });
  EXPECT_EQ(modal->ShowModal(), mrOk);
  EXPECT_FALSE(modal->Visible());
  headless::QueueLoopStep([&] { headless::ClickCloseBox(*modal); });
  // Closing a modal form with the close box yields mrCancel.
  EXPECT_EQ(modal->ShowModal(), mrCancel);
  EXPECT_TRUE(main->Visible());  // a modal form closing does not end anything else
}

TEST_F(ToolkitTest, ActivationRepeatsWhenADialogOverTheFormCloses) {
  auto form = CreateForm<TTestForm>();
  int activations = 0;
  form->OnActivate = [&](TControl&) { ++activations; };
  form->Show();
  EXPECT_EQ(activations, 1);
  // Closing the message over the form activates the form again.
  ShowMessage("x");
  EXPECT_EQ(activations, 2);
}

TEST_F(ToolkitTest, PageControlShowsOnePageAndFiresOnShowOnEntry) {
  TTestForm form;
  TPageControl pages(&form, "Pages");
  pages.SetBounds(0, 0, 200, 100);
  TTabSheet a(&pages, "A"), b(&pages, "B");
  TButton onB(&b, "OnB");
  int shownB = 0;
  b.OnShow = [&](TControl&) { ++shownB; };
  // The tab sheet takes the page control's width.
  EXPECT_EQ(b.Width(), 200);
  pages.SetActivePageIndex(0);
  form.Show();
  EXPECT_TRUE(a.IsShowing());
  EXPECT_FALSE(onB.IsShowing());
  pages.SetActivePageIndex(1);
  // Selecting the page that is already active does not fire OnShow again.
  pages.SetActivePageIndex(1);
  EXPECT_EQ(shownB, 1);
  EXPECT_FALSE(a.Visible());
  EXPECT_TRUE(onB.IsShowing());
  // An index out of range leaves the active page unchanged.
  pages.SetActivePageIndex(7);  // ignored
  EXPECT_EQ(pages.ActivePageIndex(), 1);
}

TEST_F(ToolkitTest, TabSequenceDefaultButtonAndEnter) {
  auto form = CreateForm<TTestForm>();
  form->Show();
  // Panel and Memo share TabOrder 0: creation order decides between them.
  const std::vector<TControl*> expected = {&form->Radio1, &form->Radio2, &form->Check,
                                           &form->Memo,   &form->Ok,     &form->Edit};
  EXPECT_EQ(form->TabSequence(), expected);
  int clicks = 0;
  form->Ok.OnClick = [&](TControl&) { ++clicks; };
  // Without a default button, Enter does nothing.
  headless::PressEnter(*form);  // no default button: nothing
  EXPECT_EQ(clicks, 0);
  form->Ok.SetDefault(true);
  form->Edit.SetFocus();
  // Enter reaches the default button even while another control has the focus.
  headless::PressEnter(*form);
  EXPECT_EQ(clicks, 1);
  form->Ok.SetVisible(false);
  // A hidden button is not reported as the default button.
  EXPECT_EQ(form->DefaultButton(), nullptr);
}

TEST_F(ToolkitTest, MemoLinesTextAndEnterWithoutWantReturns) {
  auto form = CreateForm<TTestForm>();
  form->Show();
  TMemo& m = form->Memo;
  m.AddLine("um");
  m.AddLine("dois");
  EXPECT_EQ(m.Text(), "um\r\ndois");
  m.ScrollToLastLine();
  // The headless backend records the scroll to the last line as position INT_MAX.
  EXPECT_EQ(m.VertScrollPos(), INT_MAX);
  // Enter adds a line while the memo wants returns, which it does until SetWantReturns(false).
  headless::Type(m, "\ntrês");
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{"um", "dois", "três"}));
  int clicks = 0;
  form->Ok.SetDefault(true);
  form->Ok.OnClick = [&](TControl&) { ++clicks; };
  m.SetWantReturns(false);
  // Without want returns, Enter clicks the default button and no line is added.
  headless::Type(m, "\n");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(m.Lines().size(), 3u);
  m.Clear();
  EXPECT_TRUE(m.Lines().empty());
  EXPECT_EQ(m.Text(), "");
}

TEST_F(ToolkitTest, MemoAddLinesAppendsAtTheEndInOneChange) {
  auto form = CreateForm<TTestForm>();
  form->Show();
  TMemo& m = form->Memo;
  int changes = 0;
  m.OnChange = [&](TControl&) { ++changes; };
  m.AddLine("um");
  // Three lines arrive in one change, and an empty AddLines makes none, so two changes are counted
  // in total.
  m.AddLines({"dois", "", "três"});
  m.AddLines({});
  EXPECT_EQ(m.Lines(), (std::vector<std::string>{"um", "dois", "", "três"}));
  EXPECT_EQ(m.Text(), "um\r\ndois\r\n\r\ntrês");
  // LastAdded is the number of lines appended by the last AddLines call that added any.
  EXPECT_EQ(m.LastAdded(), 3u) << "what the peer appends";
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(headless::PeerChanges(m, TChange::LineAdded), 2u);
  // Lines typed by the user, then more added: the text stays the joined lines.
  headless::Type(m, "\nquatro");
  m.AddLine("cinco");
  EXPECT_EQ(m.Text(), "um\r\ndois\r\n\r\ntrês\r\nquatro\r\ncinco");
}

TEST_F(ToolkitTest, DestroyingAFocusedControlClearsActiveControl) {
  TTestForm form;
  {
    // When `temp` goes out of scope, the form clears its ActiveControl and leaves no null entry in
    // Controls.
    TEdit temp(&form, "Temp");
    temp.SetFocus();
    EXPECT_EQ(form.ActiveControl(), &temp);
  }
  EXPECT_EQ(form.ActiveControl(), nullptr);
  EXPECT_EQ(std::count(form.Controls().begin(), form.Controls().end(), nullptr), 0);
}

TEST_F(ToolkitTest, TerminateEndsTheLoop) {
  auto form = CreateForm<TTestForm>();
  form->Show();
  // After Terminate, Terminated stays true and any later Run returns at once.
  headless::QueueLoopStep([] { Application().Terminate(); });
  Application().Run();
  EXPECT_TRUE(Application().Terminated());
  Application().Run();  // returns at once
}

}  // namespace
}  // namespace kiv
