#pragma once
// Fixture of the synchroniser's tests against the test nginx: a release
// folder it serves and a client folder (not made yet: the synchroniser makes
// it) in a temporary folder of the test's own, which also holds whatever a
// test puts beside the client folder, and the user's state folder (the
// digest cache). All go when the test ends.

#include <gtest/gtest.h>

#include <string>

#include "platform/filewalk.h"
#include "platform/userstate.h"
#include "support/testsupport.h"
#include "update/filesynchronizer.h"

namespace kiv {

class ServedSyncTest : public ::testing::Test {
 protected:
  explicit ServedSyncTest(const std::string& tag) : served(tag), local(tag) {}

  // A derived SetUp goes on only when this one has not failed.
  void SetUp() override {
    ASSERT_TRUE(served.Available()) << "test servers not running: scripts/servers.sh start and source its env file";
    serverDir = served.Path();
    baseURL = served.URL();
    localDir = JoinPath(local.Utf8(), "client");
    sync.FileRetryTimeoutMs = 300;
    SetUserStateBaseForTesting(JoinPath(local.Utf8(), "userstate"));
  }
  void TearDown() override { SetUserStateBaseForTesting(""); }

  testsupport::TServedFolder served;
  testsupport::TTempFolder local;
  std::string serverDir, localDir, baseURL;
  TProxyConfig proxy;
  TFileSinchronizer sync;
};

}  // namespace kiv
