// Automatic proxy configuration end to end: the PAC file served by the test
// nginx is run by the system (WinHttpGetProxyForUrl; Wine evaluates PAC
// scripts too), the answer's candidates are tried in order, and the file is
// downloaded through the one chosen. Natively there is no system PAC
// service: those cases are skipped, the choice among candidates is not.

#include "update/proxychoice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "proxy/proxydetection.h"
#include "update/httpdownloader.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

using testsupport::Env;

const char kBody[] = "chosen by the script\n";

std::string OpenProxyLog() {
  return testsupport::ReadFile(testsupport::HostPath(Env("KIV_SQUID_LOG_DIR") + "/squid-main/access.log"));
}

class ProxyChoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.Available() || Env("KIV_SQUID_OPEN_PORT").empty()) GTEST_SKIP() << "test servers or squid not running";
    testsupport::WriteFile(folder_.Path(), "file.txt", kBody);
  }
  // The served file under the host name `host` ("localhost" or "127.0.0.1").
  std::string URL(const std::string& host, const std::string& file = "file.txt") const {
    return "http://" + host + ":" + Env("KIV_HTTP_PORT") + "/" + folder_.Name() + "/" + file;
  }
  // A file of its own, so that the proxy's log (which drops query strings) tells its requests apart.
  std::string NewURL(const std::string& host) const {
    const std::string name = testsupport::Unique() + ".txt";
    testsupport::WriteFile(folder_.Path(), name, kBody);
    return URL(host, name);
  }
  static TProxySettings OpenProxy() { return {"127.0.0.1", Env("KIV_SQUID_OPEN_PORT"), "", ""}; }
  // A port where nothing listens (the revocation address of the servers).
  static TProxySettings DeadProxy() { return {"127.0.0.1", Env("KIV_REVOKE_PORT"), "", ""}; }

  std::string DownloadThrough(const TProxySettings& proxy, const std::string& url) {
    THTTPDownloader downloader;
    downloader.Proxy = proxy;
    return downloader.DownloadToString(url);
  }

  testsupport::TServedFolder folder_{"proxychoice"};
};

// The PAC file sends "localhost" through the open squid, anything else DIRECT.
TEST_F(ProxyChoiceTest, PacScriptChoosesProxyOrDirect) {
  struct Case {
    const char* host;
    std::vector<TProxySettings> candidates;
    bool throughProxy;
  };
  const Case cases[] = {
      {"localhost", {OpenProxy(), TProxySettings{}}, true},
      {"127.0.0.1", {TProxySettings{}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string url = NewURL(c.host);
    const TProxyDetection detection = DetectProxyFrom({false, Env("KIV_PAC_URL"), "", ""}, url);
    if (detection.Source == TProxySource::AutoFailed && detection.Error.find("no proxy auto") == 0)
      GTEST_SKIP() << "no system PAC service here: " << detection.Error;
    ASSERT_EQ(detection.Source, TProxySource::AutoScript) << detection.Error;
    // Wine's WinHttpGetProxyForUrl keeps only the first entry of the answer; Windows keeps them all.
    ASSERT_FALSE(detection.Candidates.empty());
    EXPECT_EQ(detection.Candidates.front(), c.candidates.front());
    const TProxySettings chosen = detection.Candidates[ChooseReachableProxy(detection.Candidates, url)];
    EXPECT_EQ(chosen, c.candidates.front());
    EXPECT_EQ(DownloadThrough(chosen, url), kBody);
    const std::string path = url.substr(url.find('/', 7));
    // squid logs a request when it has finished with it, a moment after the answer.
    bool logged = false;
    for (int i = 0; i < (c.throughProxy ? 50 : 5) && !logged; ++i) {
      logged = OpenProxyLog().find(path) != std::string::npos;
      if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(logged, c.throughProxy) << url;
  }
}

// A list is tried in its order: a proxy nobody answers on gives way to the
// next, DIRECT included; with nothing to choose the first stays.
TEST_F(ProxyChoiceTest, CandidatesAreTriedInOrder) {
  const std::string url = URL("127.0.0.1");
  struct Case {
    const char* name;
    std::vector<TProxySettings> candidates;
    std::size_t chosen;
  };
  const Case cases[] = {
      {"dead, open, DIRECT", {DeadProxy(), OpenProxy(), TProxySettings{}}, 1},
      {"dead, DIRECT", {DeadProxy(), TProxySettings{}}, 1},
      {"open first", {OpenProxy(), DeadProxy()}, 0},
      {"all dead", {DeadProxy(), {"127.0.0.1", "1", "", ""}}, 0},
      {"one", {DeadProxy()}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseReachableProxy(c.candidates, url), c.chosen);
  }
  // A proxy that asks for authentication is there: it is chosen (signing on comes later).
  if (!Env("KIV_SQUID_PORT").empty()) {
    EXPECT_EQ(ChooseReachableProxy({DeadProxy(), {"127.0.0.1", Env("KIV_SQUID_PORT"), "", ""}}, url), 1u);
  }
}

// A wrong password ends the download at once with the proxy's refusal, what it
// offered and what was tried; the password appears nowhere.
TEST_F(ProxyChoiceTest, WrongPasswordEndsWithAClearMessage) {
  if (Env("KIV_SQUID_PORT").empty()) GTEST_SKIP() << "no squid";
  THTTPDownloader downloader;
  downloader.Proxy = {"127.0.0.1", Env("KIV_SQUID_PORT"), Env("KIV_PROXY_USER"), "Wr0ngPassw0rd"};
  std::vector<std::string> events;
  downloader.OnStatus = [&](TDownloadStatus, const std::string& value) { events.push_back(value); };
  try {
    downloader.DownloadToString(URL("127.0.0.1"));
    FAIL() << "no error";
  } catch (const EDownloadFailed& error) {
    EXPECT_EQ(error.Status(), TDownloadStatus::Autenticacao_Requerida);
    EXPECT_EQ(std::string(error.Message()),
              "407 Proxy Authentication Required (autenticação no proxy: oferecida Basic; tentada Basic)");
    EXPECT_EQ(downloader.Attempts(), 1);
    for (const std::string& value : events) EXPECT_EQ(value.find("Wr0ngPassw0rd"), std::string::npos);
  }
}

}  // namespace
}  // namespace kiv
