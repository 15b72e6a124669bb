#include "core/runninginstance.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/resources.h"
#include "gui/headless/dialogscript.h"
#include "platform/childprocess.h"
#include "platform/fspath.h"
#include "platform/nativepath.h"
#include "platform/processlist.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

// Copies of the test client under a name no other process has, standing for
// a client that is already running.
class RunningInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::ResetDialogs();
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    name_ = "kivinst-" + test + std::filesystem::path(testsupport::ClientHelperPath()).extension().string();
    folder_ = folder.Utf8();
    path_ = folder_ + PathDelim + name_;
    std::filesystem::copy_file(Utf8Path(testsupport::ClientHelperPath()), Utf8Path(path_),
                               std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    for (auto& child : running_) {
      KillProcess(child->Id());
      child->Wait();
    }
    headless::ResetDialogs();
  }
  TChildProcess& StartCopy() {
    running_.push_back(TChildProcess::Start(path_, {"--kiv-sleep=60000"}, TChildOutput::Discard));
    return *running_.back();
  }

  testsupport::TTempFolder folder{"instance"};
  std::string name_, folder_, path_;
  std::vector<std::unique_ptr<TChildProcess>> running_;
};

TEST_F(RunningInstanceTest, NothingRunningAsksNothing) {
  EXPECT_TRUE(CheckRunningInstance("KIV-Treinamento", path_));
  EXPECT_TRUE(headless::ShownDialogs().empty());
}

TEST_F(RunningInstanceTest, AsksWithTheProgramNameAndEndsTheCopyOnSim) {
  TChildProcess& copy = StartCopy();
  headless::QueuePress("Sim");
  EXPECT_TRUE(CheckRunningInstance("KIV-Treinamento", path_));

  ASSERT_EQ(headless::ShownDialogs().size(), 1u);
  const headless::TShownDialog& dialog = headless::ShownDialogs()[0];
  EXPECT_EQ(dialog.Kind, headless::TDialogKind::Question);
  EXPECT_EQ(dialog.Title, "KIV-Treinamento");
  EXPECT_EQ(dialog.Text, "Já existe uma instância do KIV-Treinamento sendo executada. Deseja encerrá-la?");
  EXPECT_EQ(dialog.Type, TMsgDlgType::mtConfirmation);
  ASSERT_EQ(dialog.Buttons.size(), 2u);
  EXPECT_EQ(dialog.Buttons[0].Answer, mrYes);
  EXPECT_EQ(dialog.Buttons[0].Caption, "Sim");
  EXPECT_TRUE(dialog.Buttons[0].IsDefault);
  EXPECT_EQ(dialog.Buttons[1].Answer, mrNo);
  EXPECT_EQ(dialog.Buttons[1].Caption, "Nao");
  EXPECT_FALSE(dialog.Buttons[1].IsDefault);

  copy.Wait();  // returns only because the copy was ended
  running_.clear();
  EXPECT_EQ(FindProcessByName(path_), 0u);
}

TEST_F(RunningInstanceTest, NaoOrClosingTheDialogLeavesTheCopyRunning) {
  TChildProcess& copy = StartCopy();
  headless::QueuePress("Nao");
  EXPECT_FALSE(CheckRunningInstance("KIV-Treinamento", path_));
  headless::QueueCloseBox();
  EXPECT_FALSE(CheckRunningInstance("KIV-Treinamento", path_));
  EXPECT_EQ(headless::ShownDialogs().size(), 2u);
  EXPECT_EQ(FindProcessByName(path_), copy.Id());
}

// The client of this folder only: the same program elsewhere is not asked about.
TEST_F(RunningInstanceTest, OnlyTheClientOfThisFolderCounts) {
  StartCopy();
  headless::QueuePress("Nao");
  const testsupport::TTempFolder elsewhere("instance-other");
  EXPECT_FALSE(CheckRunningInstance("KIV", path_));
  EXPECT_TRUE(CheckRunningInstance("KIV", name_));
  EXPECT_TRUE(CheckRunningInstance("KIV", path_ + ".bak"));
  EXPECT_TRUE(CheckRunningInstance("KIV", elsewhere.Utf8() + PathDelim + name_));
  EXPECT_TRUE(CheckRunningInstance("KIV", folder_ + PathDelim + "bin" + PathDelim + name_));
  EXPECT_EQ(headless::ShownDialogs().size(), 1u);
}

TEST_F(RunningInstanceTest, OfTwoCopiesOneIsEndedAndTheOtherFoundNextTime) {
  StartCopy();
  StartCopy();
  const TProcessId listedLast = FindProcessByName(path_);
  headless::QueuePress("Sim");
  EXPECT_TRUE(CheckRunningInstance("KIV", path_));
  // The copy listed last was ended; the other still runs and is asked about again.
  const bool firstEnded = running_[0]->Id() == listedLast;
  running_[firstEnded ? 0 : 1]->Wait();
  running_.erase(running_.begin() + (firstEnded ? 0 : 1));  // no kill for a reaped id in TearDown
  const TProcessId other = running_[0]->Id();
  EXPECT_EQ(FindProcessByName(path_), other);
  headless::QueuePress("Nao");
  EXPECT_FALSE(CheckRunningInstance("KIV", path_));
}

}  // namespace
}  // namespace kiv
