#include "proxy/proxydetection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

using List = std::vector<TProxySettings>;
const TProxySettings kDirect{};

TEST(ParseProxyList, PacAndWinHTTPForms) {
  struct Case {
    const char* list;
    List expected;
  };
  const Case cases[] = {
      {"", {}},
      {"DIRECT", {kDirect}},
      {"PROXY p1:3128; PROXY p2:8080; DIRECT", {{"p1", "3128", "", ""}, {"p2", "8080", "", ""}, kDirect}},
      {"proxy p1:3128;direct", {{"p1", "3128", "", ""}, kDirect}},
      // WinHTTP's answer: addresses separated by ";" or blanks.
      {"p1:3128;p2:8080", {{"p1", "3128", "", ""}, {"p2", "8080", "", ""}}},
      {"p1:3128 p2:8080", {{"p1", "3128", "", ""}, {"p2", "8080", "", ""}}},
      {"http://p1:3128", {{"p1", "3128", "", ""}}},
      // Kinds this program cannot use are left out, with their address.
      {"SOCKS s:1080; HTTPS h:443; PROXY p:80", {{"p", "80", "", ""}}},
      {"socks=s:1080", {}},
      // No port: the HTTP default.
      {"PROXY p", {{"p", "80", "", ""}}},
      {"[::1]:3128", {{"[::1]", "3128", "", ""}}},
      // A repeated entry is tried once.
      {"PROXY p:1; PROXY p:1; DIRECT; DIRECT", {{"p", "1", "", ""}, kDirect}},
      {" ; ;PROXY", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseProxyList(c.list), c.expected) << "'" << c.list << "'";
}

// The system's answer stands in for WinHttpGetProxyForUrl here; the real one
// is asked in the update tests (under Wine, against the served PAC file).
struct TScripted {
  static inline bool answers = true;
  static inline std::string proxies;
  static inline std::string askedUrl, askedScript;
  static inline bool askedDetect = false;
  static bool Find(const std::string& url, bool autoDetect, const std::string& script, std::string& out,
                   std::string& error) {
    askedUrl = url;
    askedDetect = autoDetect;
    askedScript = script;
    out = proxies;
    error = answers ? "" : "no script";
    return answers;
  }
};

TEST(DetectProxyFrom, ManualBeatsScriptThenScriptAnswer) {
  const std::string url = "http://updates.example/kiv/";
  TScripted::answers = true;
  TScripted::proxies = "PROXY p1:3128; DIRECT";

  TProxyDetection d = DetectProxyFrom({false, "http://wpad/wpad.dat", "manual:8080", ""}, url, &TScripted::Find);
  EXPECT_EQ(d.Source, TProxySource::Manual);
  EXPECT_EQ(d.Candidates, (List{{"manual", "8080", "", ""}}));

  d = DetectProxyFrom({false, "http://wpad/wpad.dat", "", ""}, url, &TScripted::Find);
  EXPECT_EQ(d.Source, TProxySource::AutoScript);
  EXPECT_EQ(TScripted::askedUrl, url);
  EXPECT_EQ(TScripted::askedScript, "http://wpad/wpad.dat");
  EXPECT_EQ(d.Candidates, (List{{"p1", "3128", "", ""}, kDirect}));
  EXPECT_EQ(DescribeProxyDetection(d), "Detectado: proxy p1:3128, depois conexão direta (http://wpad/wpad.dat)");

  // Automatic detection alone; an empty answer is a direct connection.
  TScripted::proxies = "";
  d = DetectProxyFrom({true, "", "", ""}, url, &TScripted::Find);
  EXPECT_TRUE(TScripted::askedDetect);
  EXPECT_EQ(d.Candidates, List{kDirect});
  EXPECT_EQ(DescribeProxyDetection(d), "Detectado: conexão direta (WPAD)");

  TScripted::answers = false;
  d = DetectProxyFrom({true, "", "", ""}, url, &TScripted::Find);
  EXPECT_EQ(d.Source, TProxySource::AutoFailed);
  EXPECT_TRUE(d.Candidates.empty());
  EXPECT_EQ(DescribeProxyDetection(d), "Configuração automática (WPAD) sem resposta");

  d = DetectProxyFrom({}, url, &TScripted::Find);
  EXPECT_EQ(d.Source, TProxySource::None);
  EXPECT_TRUE(d.Candidates.empty());
}

}  // namespace
}  // namespace kiv
