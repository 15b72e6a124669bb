// The HTTP client against real corporate proxies (scripts/servers.sh): squid
// asking for Basic, NTLM or Negotiate (a Kerberos realm on loopback), and an
// HTTPS-inspecting squid. A scenario whose server is not running is skipped.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "net/httpclient.h"
#include "support/testsupport.h"
#include "support/trustedca.h"

namespace kiv {
namespace {

using testsupport::Env;
using Names = std::vector<std::string>;

const char kBody[] = "through the company proxy\n";

// The squid instance's access log (as this process names it).
std::string AccessLog(const std::string& instance) {
  return testsupport::ReadFile(testsupport::HostPath(Env("KIV_SQUID_LOG_DIR") + "/squid-" + instance + "/access.log"));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++count;
  return count;
}

// Whether the proxy's log has a served (not refused) request for `url` whose
// line names `user`.
bool ServedAs(const std::string& log, const std::string& url, const std::string& user) {
  const std::string path = url.substr(url.find("//"));
  std::size_t begin = 0;
  while (begin < log.size()) {
    std::size_t end = log.find('\n', begin);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(begin, end - begin);
    if (line.find(path) != std::string::npos && line.find("TCP_DENIED") == std::string::npos &&
        line.find(user) != std::string::npos)
      return true;
    begin = end + 1;
  }
  return false;
}

// squid writes a request's log line when it has finished with it, which may
// be a moment after the client read the answer.
bool LoggedAsServed(const std::string& instance, const std::string& url, const std::string& user) {
  for (int i = 0; i < 50; ++i) {
    if (ServedAs(AccessLog(instance), url, user)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

class ProxyAuthTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!folder_.Available()) GTEST_SKIP() << "test servers not running (scripts/servers.sh start)";
    testsupport::WriteFile(folder_.Path(), "file.txt", kBody);
  }

  // The port of a server, or "" (the test then skips) when it does not run here.
  static std::string Port(const char* name) { return Env(name); }

  std::string URL() const { return folder_.URL() + "/file.txt"; }
  // A file of its own, so that the proxy's log (which drops query strings)
  // tells its requests apart.
  std::string NewURL() const {
    const std::string name = testsupport::Unique() + ".txt";
    testsupport::WriteFile(folder_.Path(), name, kBody);
    return folder_.URL() + "/" + name;
  }

  // GET through `proxy`; the body read.
  std::string Fetch(const TProxySettings& proxy, const std::string& url) {
    client_.Proxy = proxy;
    std::string body;
    client_.OnBody = [&](const char* data, std::size_t size) { body.append(data, size); };
    client_.HTTPMethod("GET", url);
    return body;
  }

  testsupport::TServedFolder folder_{"proxyauth"};
  THTTPClient client_;
};

// Stored credentials go with the one scheme each proxy offers; without any,
// the user's own sign-on (the Kerberos ticket) is used for Negotiate.
TEST_F(ProxyAuthTest, EachSchemeSignsOn) {
  struct Case {
    const char* name;
    const char* portVariable;
    const char* host;  // Negotiate names the proxy as its service principal does
    std::string user, password;
    const char* instance;
    Names scheme;
    std::string loggedUser;  // what the proxy's log names
  };
  const std::string user = Env("KIV_PROXY_USER"), password = Env("KIV_PROXY_PASSWORD");
  const Case cases[] = {
      {"Basic, stored credentials", "KIV_SQUID_PORT", "127.0.0.1", user, password, "main", {"Basic"}, user},
      {"NTLM, stored credentials", "KIV_SQUID_NTLM_PORT", "127.0.0.1", "KIV\\ntlmuser", "any password", "ntlm", {"NTLM"},
       "ntlm"},
      {"Negotiate, the user's Kerberos ticket", "KIV_SQUID_NEGOTIATE_PORT", "localhost", "", "", "negotiate",
       {"Negotiate"}, user + "@" + Env("KIV_REALM")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Under Wine, SSPI's NTLM (Samba's ntlm_auth) answers squid's challenge
    // with a message the proxy refuses ("An authentication function returned
    // an error"); the NTLM path of this build is SSPI's, checked by
    // KeepsTheSignOnSchemes, and runs in the native build.
    if (c.scheme == Names{"NTLM"}) continue;
#endif
    const std::string port = Port(c.portVariable);
    if (port.empty()) {
      ADD_FAILURE() << c.portVariable << " not set: scripts/servers.sh found no squid or no Kerberos";
      continue;
    }
    const std::string url = NewURL();
    EXPECT_EQ(Fetch({c.host, port, c.user, c.password}, url), kBody);
    EXPECT_EQ(client_.ResultCode(), 200) << client_.ResultString() << " " << client_.SocketErrorDescription();
    EXPECT_EQ(client_.ProxyAuthTried(), c.scheme);
    // The proxy saw the request as that user (NTLM's fake helper may decorate the name).
    EXPECT_TRUE(LoggedAsServed(c.instance, url, c.loggedUser.substr(0, 4))) << AccessLog(c.instance);
  }
}

// A refusal tells what the proxy offered and what was answered, and ends
// after one hand-shake: no loop, no password in any text.
TEST_F(ProxyAuthTest, RefusalNamesTheSchemesAndEnds) {
  const std::string port = Port("KIV_SQUID_PORT");
  if (port.empty()) GTEST_SKIP() << "no squid";
  struct Case {
    const char* name;
    std::string user, password;
    Names tried;
  };
  const Case cases[] = {
      {"wrong password", Env("KIV_PROXY_USER"), "Wr0ngPassw0rd", {"Basic"}},
      // Basic is never sent without a stored user: the sign-on schemes are not offered.
      {"no credentials", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = NewURL();
    Fetch({"127.0.0.1", port, c.user, c.password}, url);
    EXPECT_EQ(client_.ResultCode(), 407);
    EXPECT_EQ(client_.ProxyAuthOffered(), Names{"Basic"});
    EXPECT_EQ(client_.ProxyAuthTried(), c.tried);
    const std::string text = DescribeProxyAuthentication(client_.ProxyAuthOffered(), client_.ProxyAuthTried());
    EXPECT_EQ(text, c.tried.empty() ? "autenticação no proxy: oferecida Basic; tentada nenhuma"
                                    : "autenticação no proxy: oferecida Basic; tentada Basic");
    EXPECT_LE(Count(AccessLog("main"), url.substr(url.find("//"))), 2u) << "more than one hand-shake";
    for (const std::string& line : client_.Headers()) EXPECT_EQ(line.find("Wr0ngPassw0rd"), std::string::npos);
  }
}

// The proxy offers only Negotiate and this user has no ticket: the request
// ends with the proxy's 407 naming Negotiate (the window then asks for a
// user). Native only: the ticket cache is chosen by the environment, which a
// Windows process under Wine cannot change for Wine's Kerberos.
TEST_F(ProxyAuthTest, NegotiateWithoutATicketEndsWith407) {
#ifdef _WIN32
  GTEST_SKIP() << "the ticket cache of Wine's Kerberos is set outside the process";
#else
  const std::string port = Port("KIV_SQUID_NEGOTIATE_PORT");
  if (port.empty()) GTEST_SKIP() << "no Kerberos realm";
  const std::string saved = Env("KRB5CCNAME");
  const testsupport::TTempFolder empty("krb5");
  setenv("KRB5CCNAME", ("FILE:" + empty.Utf8() + "/none").c_str(), 1);
  Fetch({"localhost", port, "", ""}, URL());
  setenv("KRB5CCNAME", saved.c_str(), 1);
  EXPECT_EQ(client_.ResultCode(), 407);
  EXPECT_EQ(client_.ProxyAuthOffered(), Names{"Negotiate"});
#endif
}

// An HTTPS-inspecting proxy re-signs the server's certificate with the
// company's CA, whose revocation server never answers: with that CA trusted
// the download works (revocation is best effort); without it the failure
// names the issuer.
TEST_F(ProxyAuthTest, TLSInspection) {
  const std::string port = Port("KIV_SQUID_BUMP_PORT");
  if (port.empty()) GTEST_SKIP() << "no squid";
  const std::string url = "https://localhost:" + Env("KIV_HTTPS_PORT") + "/" + folder_.Name() + "/file.txt";
  {
    const testsupport::TTrustedTestCA company(Env("KIV_INSPECT_CA"));
    client_.CABundle = company.CABundle();
    EXPECT_EQ(Fetch({"127.0.0.1", port, "", ""}, url), kBody) << client_.SocketErrorDescription();
    EXPECT_EQ(client_.ResultCode(), 200);
  }
  if (!testsupport::TTrustedTestCA::TLSVerifiesAgainstStore()) return;  // see TTrustedTestCA
  const testsupport::TTrustedTestCA other(Env("KIV_TEST_CA"));
  client_.CABundle = other.CABundle();
  EXPECT_EQ(Fetch({"127.0.0.1", port, "", ""}, url), "");
  EXPECT_NE(client_.SocketErrorCode(), 0);
  EXPECT_NE(client_.SocketErrorDescription().find("KIV Test Corp Inspection CA"), std::string::npos)
      << client_.SocketErrorDescription();
}

// The library keeps the user's sign-on: on Windows through SSPI (NTLM and
// Negotiate are Windows' own), elsewhere through GSS-API.
TEST(HTTPClientBuild, KeepsTheSignOnSchemes) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->features & CURL_VERSION_NTLM);
  EXPECT_TRUE(info->features & CURL_VERSION_SPNEGO);
#ifdef _WIN32
  EXPECT_TRUE(info->features & CURL_VERSION_SSPI);
#else
  EXPECT_TRUE(info->features & CURL_VERSION_GSSAPI);
#endif
}

}  // namespace
}  // namespace kiv
