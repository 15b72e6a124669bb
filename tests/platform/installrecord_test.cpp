/*
 * Tests the install record through its public calls. InstallRecordKey builds the key
 * "\SOFTWARE[\publisher]\program", WriteInstallDirs stores the launcher and app folders,
 * ReadInstallDirs returns them, and DeleteInstallRecord removes one hive's key. The fixture names
 * each key after the running test and clears both the publisher-less and the publisher variant
 * before and after each test, so no test sees a record left by another. The cases cover reads
 * before any write, byte-for-byte round trips of non-ASCII text, separate hives, replacement, and
 * a value of the wrong type.
 */
#include "platform/installrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/installrecordstore.h"
#include "platform/messagetext.h"

namespace kiv {
namespace {

// Under Wine these run against the real registry of the test prefix; each test
// uses its own key and removes it.
class InstallRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name makes the key unique per test, e.g. "KivTest-MissingValueReadsEmpty".
    program_ = std::string("KivTest-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clearing first removes anything left behind by an earlier run that stopped before TearDown.
    testsupport::DeleteInstallRecord(program_, "");
    testsupport::DeleteInstallRecord(program_, publisher_);
  }
  void TearDown() override {
    testsupport::DeleteInstallRecord(program_, "");
    testsupport::DeleteInstallRecord(program_, publisher_);
  }
  std::string program_;
  const std::string publisher_ = "KivTestPublisher";
};

TEST(InstallRecordKeyTest, PublisherIsAnOptionalMiddleLevel) {
  EXPECT_EQ(InstallRecordKey("KIV-Treinamento", ""), "\\SOFTWARE\\KIV-Treinamento");
  EXPECT_EQ(InstallRecordKey("KIV-Treinamento", "KIV"), "\\SOFTWARE\\KIV\\KIV-Treinamento");
}

TEST_F(InstallRecordTest, ReadingBeforeAnyInstallationGivesEmptyFolders) {
  // The "stale" seeds show that a read with nothing stored clears its outputs instead of leaving
  // them untouched.
  std::string launcher = "stale", app = "stale";
  ReadInstallDirs(launcher, app, program_, "");
  EXPECT_EQ(launcher, "");
  EXPECT_EQ(app, "");
}

TEST_F(InstallRecordTest, ReadReturnsWhatWasWrittenByteForByte) {
  const std::string launcher = "C:\\Program Files (x86)\\Lançador ção\\日本";
  const std::string app = "C:\\ProgramData\\Aplicação Ü";
  // The round trip runs twice, once with no publisher and once with one, covering both key shapes.
  for (const std::string& publisher : {std::string(), publisher_}) {
    SCOPED_TRACE("publisher '" + publisher + "'");
    WriteInstallDirs(launcher, app, program_, publisher);
    std::string readLauncher, readApp;
    ReadInstallDirs(readLauncher, readApp, program_, publisher);
    EXPECT_EQ(readLauncher, launcher);
    EXPECT_EQ(readApp, app);
  }
}

TEST_F(InstallRecordTest, KeysWithAndWithoutPublisherAreDistinct) {
  WriteInstallDirs("C:\\A", "C:\\B", program_, publisher_);
  std::string launcher, app;
  ReadInstallDirs(launcher, app, program_, "");
  EXPECT_EQ(launcher, "");
  EXPECT_EQ(app, "");
  ReadInstallDirs(launcher, app, program_, publisher_);
  EXPECT_EQ(launcher, "C:\\A");
  EXPECT_EQ(app, "C:\\B");
}

// The machine's record and the current user's are two records: writing and
// deleting one leaves the other as it was.
TEST_F(InstallRecordTest, EachHiveKeepsItsOwnRecord) {
  WriteInstallDirs("C:\\Program Files\\K", "C:\\ProgramData\\K", program_, publisher_, TRegistryHive::Machine);
  WriteInstallDirs("C:\\Users\\u\\K", "C:\\Users\\u\\K\\app", program_, publisher_, TRegistryHive::User);
  std::string launcher, app;
  ReadInstallDirs(launcher, app, program_, publisher_, TRegistryHive::User);
  EXPECT_EQ(launcher, "C:\\Users\\u\\K");
  EXPECT_EQ(app, "C:\\Users\\u\\K\\app");
  // The first delete finds the User key and returns true; the second finds nothing and returns
  // false.
  EXPECT_TRUE(DeleteInstallRecord(program_, publisher_, TRegistryHive::User));
  EXPECT_FALSE(DeleteInstallRecord(program_, publisher_, TRegistryHive::User));
  ReadInstallDirs(launcher, app, program_, publisher_, TRegistryHive::User);
  EXPECT_EQ(launcher + app, "");
  // With no hive argument, the read returns the Machine values written above, untouched by the
  // User delete.
  ReadInstallDirs(launcher, app, program_, publisher_);
  EXPECT_EQ(launcher, "C:\\Program Files\\K");
  EXPECT_EQ(app, "C:\\ProgramData\\K");
}

TEST_F(InstallRecordTest, SecondWriteReplacesBothValues) {
  WriteInstallDirs("C:\\First launcher folder", "C:\\First app folder", program_, "");
  // An empty app folder still overwrites the stored value, so the read below gets "" rather than
  // the first write's folder.
  WriteInstallDirs("D:\\L", "", program_, "");
  std::string launcher = "x", app = "x";
  ReadInstallDirs(launcher, app, program_, "");
  EXPECT_EQ(launcher, "D:\\L");
  EXPECT_EQ(app, "");
}

TEST_F(InstallRecordTest, ValueOfAnotherTypeRaisesNamingIt) {
  WriteInstallDirs("C:\\L", "C:\\A", program_, "");
  // A number now replaces the AppInstallDir string, so the next read meets a value of the wrong
  // type.
  testsupport::PlantNumberValue(program_, "", "AppInstallDir");
  std::string launcher, app;
  try {
    ReadInstallDirs(launcher, app, program_, "");
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    // Both the exception's class name and its message, which names the offending value, are
    // checked.
    EXPECT_EQ(e.ClassName(), "ERegistryException");
    EXPECT_EQ(e.Message(), MessageText("sregistryvaluetype", {"AppInstallDir"}).Text());
  }
}

TEST_F(InstallRecordTest, MissingValueReadsEmpty) {
  // Planting an unrelated value creates the key, so this checks absent values inside an existing
  // key, not a missing key.
  testsupport::PlantNumberValue(program_, "", "Other");  // the key exists, the two values do not
  std::string launcher = "x", app = "x";
  ReadInstallDirs(launcher, app, program_, "");
  EXPECT_EQ(launcher, "");
  EXPECT_EQ(app, "");
}

}  // namespace
}  // namespace kiv
