/*
 * Tests the proxy settings that TProxyConfig keeps in a client folder. Save writes four CRLF-ended
 * lines, servidor, porta, usuario and senha, with the password Base64-encoded. Load reads them
 * back leniently, or clears every field when the file is missing. The Base64 helpers, the reading
 * of a system proxy string into host and port, and DetectSystemProxy, whose outcome depends on the
 * machine running the test, are each checked on their own.
 */
#include "proxy/proxyconfig.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

class ProxyConfigTest : public ::testing::Test {
 protected:
  void WriteProperties(const std::string& text) { testsupport::WriteFile(TProxyConfig::FilePath(folder), text); }
  std::string ReadProperties() { return testsupport::ReadFile(TProxyConfig::FilePath(folder)); }
  testsupport::TTempFolder root{"proxy"};
  std::string folder = JoinPath(root.Utf8(), "client");  // made by what saves into it
};

TEST_F(ProxyConfigTest, SaveWritesTheFixedFormat) {
  TProxyConfig config;
  // The ':' and '=' of the password survive because only its Base64 form is written.
  config.SetProxy({"proxy.local", "3128", "maria", "pa:ss=word"});
  config.Save(folder);
  EXPECT_EQ(ReadProperties(), "servidor=proxy.local\r\nporta=3128\r\nusuario=maria\r\nsenha=cGE6c3M9d29yZA==\r\n");
  TProxyConfig empty;
  // An empty configuration still writes all four keys, each with an empty value.
  empty.Save(folder);
  EXPECT_EQ(ReadProperties(), "servidor=\r\nporta=\r\nusuario=\r\nsenha=\r\n");
}

TEST_F(ProxyConfigTest, SaveThenLoadGivesTheSameValues) {
  TProxyConfig saved;
  saved.SetProxy({"h", "8080", "usuário", "sênha ção\t="});
  saved.Save(folder);
  TProxyConfig loaded;
  loaded.Load(folder);
  EXPECT_EQ(loaded.Host, "h");
  EXPECT_EQ(loaded.Port, "8080");
  EXPECT_EQ(loaded.User, "usuário");
  EXPECT_EQ(loaded.Password, "sênha ção\t=");
  EXPECT_TRUE(loaded.HasProxy());
}

TEST_F(ProxyConfigTest, LoadIsLenient) {
  const struct {
    const char* name;
    std::string text;
    std::string host, port, user, password;
  } cases[] = {
      {"capital keys, LF and CR ends", "SERVIDOR=h\nPorta=1\rusuario=u\r\nsenha=cA==", "h", "1", "u", "p"},
      {"first of two lines wins", "servidor=a\r\nservidor=b\r\n", "a", "", "", "kept"},
      {"blank before = does not match", "servidor =a\r\nporta=2\r\n", "", "2", "", "kept"},
      {"value keeps later =", "servidor=a=b\r\nsenha=YWJj=\r\n", "a=b", "", "", "abc"},
      {"junk in Base64 skipped", "senha=Y W*J\r\n", "", "", "", "ab"},
      {"empty senha keeps password", "servidor=h\r\nsenha=\r\n", "h", "", "", "kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteProperties(c.text);
    TProxyConfig config;
    // Each case starts with the password "kept"; the cases that expect it show that a missing or
    // empty senha line leaves the password as it was.
    config.Password = "kept";
    config.Load(folder);
    EXPECT_EQ(config.Host, c.host);
    EXPECT_EQ(config.Port, c.port);
    EXPECT_EQ(config.User, c.user);
    EXPECT_EQ(config.Password, c.password);
  }
}

TEST_F(ProxyConfigTest, MissingFileClearsAndDeleteRemoves) {
  TProxyConfig config;
  config.SetProxy({"h", "1", "u", "p"});
  // Loading with no file in the folder clears all four fields, even ones set before.
  config.Load(folder);
  EXPECT_TRUE(config.Host.empty() && config.Port.empty() && config.User.empty() && config.Password.empty());
  EXPECT_FALSE(config.HasProxy());
  // HasProxy needs both a host and a port; a user and a password alone are not enough.
  config.SetProxy({"", "1", "u", "p"});
  EXPECT_FALSE(config.HasProxy());
  config.SetProxy({"h", "", "u", "p"});
  EXPECT_FALSE(config.HasProxy());
  config.Save(folder);
  EXPECT_TRUE(fs::exists(Utf8Path(TProxyConfig::FilePath(folder))));
  config.Delete(folder);
  EXPECT_FALSE(fs::exists(Utf8Path(TProxyConfig::FilePath(folder))));
  config.Delete(folder);  // nothing there: no error
}

TEST(Base64, EncodeAndLenientDecode) {
  const struct {
    std::string plain, encoded;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64EncodeString(c.plain), c.encoded);
    EXPECT_EQ(Base64DecodeString(c.encoded), c.plain);
  }
  // Decoding skips line breaks, keeps the bytes of a short final group ("Zm9" gives "fo") and
  // yields nothing from characters outside the alphabet.
  EXPECT_EQ(Base64DecodeString("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(Base64DecodeString("Zm9"), "fo");
  EXPECT_EQ(Base64DecodeString("!!!"), "");
}

TEST(SplitProxyString, AsTheSystemSettingIsRead) {
  const struct {
    const char* proxy;
    bool found;
    const char* host;
    const char* port;
  } cases[] = {
      {"proxy.local:3128", true, "proxy.local", "3128"}, {"proxy.local", true, "proxy.local", ""},
      {"http=h1:80;https=h2:443", true, "http=h1", ""},  {"", false, "", ""},
      {"  spaced : 8080 ", true, "spaced", "8080"},      {"\"quo\"\"ted\":1", true, "quo\"ted", "1"},
  };
  for (const auto& c : cases) {
    // The outputs start non-empty, so each case also shows that they are overwritten, and cleared
    // on empty input.
    std::string host = "x", port = "y";
    EXPECT_EQ(ProxyHostPortFromString(c.proxy, host, port), c.found) << c.proxy;
    EXPECT_EQ(host, c.host) << c.proxy;
    EXPECT_EQ(port, c.port) << c.proxy;
  }
  EXPECT_EQ(SplitProxyString("http=h1:80;https=h2:443").size(), 3u);
}

TEST(DetectSystemProxy, LeavesFieldsAloneWhenNoneIsSet) {
  TProxyConfig config;
  config.SetProxy({"h", "1", "u", "p"});
  std::string host, port;
  // This reads the machine's own setting, so only the two outcomes are checked: a found proxy
  // drops the user and the password, while none leaves every field alone.
  const bool found = config.DetectSystemProxy();
  if (found) {
    EXPECT_TRUE(config.User.empty() && config.Password.empty());
  } else {
    EXPECT_EQ(config.Host, "h");
    EXPECT_EQ(config.Password, "p");
  }
}

}  // namespace
}  // namespace kiv
