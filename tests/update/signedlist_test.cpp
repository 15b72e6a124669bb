// Signed file lists: the synchroniser with UpdatePublicKey against the real
// nginx of scripts/servers.sh, releases signed by the publish tool's library,
// and the minisign tool itself both ways where it is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/minisign.h"
#include "core/resources.h"
#include "listsigner.h"
#include "platform/filewalk.h"
#include "platform/folderwriters.h"
#include "platform/fspath.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "platform/userstate.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/folderaccess.h"
#include "support/testsupport.h"
#include "update/filesynchronizer.h"
#include "update/listsignature.h"
#include "update/listvalidators.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

// A key pair in a folder of its own; unencrypted unless a password is given.
struct TKeyPair {
  explicit TKeyPair(const std::string& folder, const std::string& password = "") {
    fs::create_directories(Utf8Path(folder));
    secretPath = JoinPath(folder, "kiv.key");
    publicPath = JoinPath(folder, "kiv.pub");
    // The quick scrypt setting: the format is the same, only the cost differs.
    publicLine = GenerateMinisignKeyPair(secretPath, publicPath, password, TKeyDerivation{524288, 16777216});
  }
  std::string secretPath, publicPath, publicLine;
};

std::string ListLineFor(const std::string& path, const std::string& content) {
  return FormatFileHashLine(TFileHash{path, SHA1OfBuffer(content), ""}) + "\n";
}

class SignedListTest : public ServedSyncTest {
 protected:
  SignedListTest() : ServedSyncTest("signed") {}
  void SetUp() override {
    ServedSyncTest::SetUp();
    if (HasFatalFailure()) return;
    keyDir = JoinPath(local.Utf8(), "keys");
    key = std::make_unique<TKeyPair>(JoinPath(keyDir, "good"));
    sync.UpdatePublicKey = key->publicLine;
    // The user's own copy of the release floor goes to the test's folder.
    SetUserStateBaseForTesting(JoinPath(local.Utf8(), "userstate"));
  }
  void TearDown() override { SetUserStateBaseForTesting(""); }
  std::string UserFloorPath() const { return JoinPath(UserStateFolder(localDir), kListReleaseFileName); }
  std::string SharedFloorPath() const { return JoinPath(localDir, kListReleaseFileName); }
  // Expects Synchronize to refuse the list with a message holding `expected`.
  void ExpectRefused(const std::string& expected) {
    try {
      Synchronize();
      ADD_FAILURE() << "accepted";
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_NE(error.Message().find(expected), std::string::npos) << error.Message();
    }
  }
  void PublishSigned(std::uint64_t release, const std::string& secretPath = "") {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.SignKeyPath = secretPath.empty() ? key->secretPath : secretPath;
    options.Release = release;
    Publish(options);
  }
  void Synchronize() { sync.Synchronize(baseURL, {"*.log"}, localDir, proxy, ""); }
  std::map<std::string, std::string> LocalTree() const {
    std::map<std::string, std::string> tree;
    for (const std::string& file : ListFilesRecursive(localDir))
      tree[ToForwardSlashes(file)] = ReadFile(localDir, file);
    return tree;
  }

  std::string keyDir;
  std::unique_ptr<TKeyPair> key;
};

TEST_F(SignedListTest, SignedReleaseUpdatesAndItsNumberIsKept) {
  WriteFile(serverDir, "a.txt", "alpha");
  WriteFile(serverDir, "bin/b.exe", "beta");
  PublishSigned(5);
  WriteFile(localDir, "obsolete.txt", "old");
  Synchronize();
  auto tree = LocalTree();
  std::erase_if(tree, [](const auto& file) { return file.first.rfind(".kiv", 0) == 0; });  // the synchroniser's own
  EXPECT_EQ(tree, (std::map<std::string, std::string>{{"SHA1SUMS", ReadFile(serverDir, "SHA1SUMS")},
                                                      {"SHA1SUMS.release", "release:5\n"},
                                                      {"a.txt", "alpha"},
                                                      {"bin/b.exe", "beta"}}));
  // The same release again is fine, and its number file survives the deletion scan.
  Synchronize();
  EXPECT_EQ(AcceptedListRelease(localDir), 5u);
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");
}

TEST_F(SignedListTest, RefusedListsChangeNothing) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(10);
  Synchronize();
  const TKeyPair other(JoinPath(keyDir, "other"));

  // Each case turns the server's good release 11 (which deletes a.txt and adds
  // new.txt) into one the launcher must refuse.
  const std::string flipped = "x";
  struct Case {
    const char* label;
    std::function<void()> spoil;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"tampered list", [&] { WriteFile(serverDir, "SHA1SUMS", ReadFile(serverDir, "SHA1SUMS") + "\n"); },
       "não corresponde ao conteúdo"},
      {"tampered signature",
       [&] {
         std::string text = ReadFile(serverDir, "SHA1SUMS.minisig");
         const std::size_t at = text.find('\n') + 20;
         text[at] = text[at] == 'A' ? 'B' : 'A';
         WriteFile(serverDir, "SHA1SUMS.minisig", text);
       },
       "assinatura"},
      {"raised release in the trusted comment",
       [&] {
         std::string text = ReadFile(serverDir, "SHA1SUMS.minisig");
         text.replace(text.find("release:11"), 10, "release:99");
         WriteFile(serverDir, "SHA1SUMS.minisig", text);
       },
       "comentário confiável"},
      {"wrong key", [&] { PublishSigned(11, other.secretPath); }, "esperada a chave"},
      {"missing signature", [&] { fs::remove(Utf8Path(JoinPath(serverDir, "SHA1SUMS.minisig"))); },
       "veio sem assinatura"},
      {"replayed older release", [&] { PublishSigned(9); }, "mais antiga"},
      {"html page instead of the signature", [&] { WriteFile(serverDir, "SHA1SUMS.minisig", "<html>login</html>\n"); },
       "formato do minisign"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(Utf8Path(JoinPath(serverDir, "a.txt")));
    WriteFile(serverDir, "new.txt", "new");
    PublishSigned(11);
    c.spoil();
    const auto before = LocalTree();
    try {
      Synchronize();
      ADD_FAILURE() << "accepted";
    } catch (const EDescriptorDownloadFailed& error) {
      EXPECT_NE(error.Message().find(c.expected), std::string::npos) << error.Message();
    }
    EXPECT_EQ(LocalTree(), before);
    EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");
    // The good release restores the server for the next case.
    WriteFile(serverDir, "a.txt", "alpha");
    fs::remove(Utf8Path(JoinPath(serverDir, "new.txt")));
    PublishSigned(10);
  }
}

// nginx answers "not modified" for an unchanged list: what other users of the
// machine wrote into the client folder (a list naming a file of their choosing,
// with validators that vouch for it) is not reused, and the user's own copy
// only under the server's current signature.
TEST_F(SignedListTest, ListReusedOnNotModifiedStillNeedsItsSignature) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(4);
  // nginx's validators are kept only for a list older than a minute.
  const fs::path serverList = Utf8Path(JoinPath(serverDir, "SHA1SUMS"));
  fs::last_write_time(serverList, fs::last_write_time(serverList) - std::chrono::hours(1));
  Synchronize();
  ASSERT_TRUE(fs::exists(Utf8Path(ListValidatorsPath(localDir))));

  const std::string evil = "evil";
  const std::string forged = ReadFile(localDir, "SHA1SUMS") + SHA1ToHex(SHA1OfBuffer(evil)) + "  evil.exe\n";
  WriteFile(localDir, "SHA1SUMS", forged);
  TListValidators validators = ReadListValidators(ListValidatorsPath(localDir));
  validators.ListDigest = SHA1ToHex(SHA1OfBuffer(forged));
  WriteListValidators(JoinPath(localDir, ".kivlistvalidators"), validators);
  bool unchanged = false;
  sync.OnUpdateProgress = [&](TFileSinchronizer*, const std::string& text, std::int32_t) {
    unchanged = unchanged || text.find(slistunchanged) != std::string::npos;
  };
  Synchronize();
  EXPECT_TRUE(unchanged) << "the server answered \"not modified\"";
  sync.OnUpdateProgress = nullptr;
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "evil.exe"))));
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");

  // The server's signature gone while the list stands: refused.
  Synchronize();
  fs::remove(Utf8Path(JoinPath(serverDir, "SHA1SUMS.minisig")));
  ExpectRefused("veio sem assinatura");
}

// A list rewritten within the second of a client's fetch, at the same size:
// nginx's validators (time and size) match both. The reused list fails the new
// signature; instead of being refused at every start, the server's list is
// fetched again without conditions and the update goes on.
TEST_F(SignedListTest, StaleListReusedOnNotModifiedIsFetchedAgain) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(4);
  const fs::path serverList = Utf8Path(JoinPath(serverDir, "SHA1SUMS"));
  const auto listTime = fs::last_write_time(serverList) - std::chrono::hours(1);
  fs::last_write_time(serverList, listTime);
  Synchronize();
  ASSERT_TRUE(fs::exists(Utf8Path(ListValidatorsPath(localDir))));

  WriteFile(serverDir, "a.txt", "omega");
  PublishSigned(5);
  fs::last_write_time(serverList, listTime);
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "omega");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
  EXPECT_EQ(AcceptedListRelease(localDir), 5u);
}

// The list is checked and read from one copy of its bytes: a list put in the
// client folder while the signature is fetched decides nothing.
TEST_F(SignedListTest, ListSwappedWhileItsSignatureIsFetchedIsNotUsed) {
  WriteFile(serverDir, "a.txt", "alpha");
  WriteFile(serverDir, "keep.txt", "kept");
  PublishSigned(4);
  WriteFile(localDir, "keep.txt", "kept");
  const std::string swapped = ListLineFor("a.txt", "alpha");  // keep.txt left out: it would be deleted
  int answers = 0;
  sync.OnUpdateProgress = [&](TFileSinchronizer*, const std::string& text, std::int32_t) {
    // The second completed transfer is the signature's; the list has arrived.
    if (text.rfind("Concluido", 0) == 0 && ++answers == 2)
      for (const char* name : {"SHA1SUMS", "SHA1SUMS.kivlist"}) WriteFile(localDir, name, swapped);
  };
  Synchronize();
  EXPECT_GE(answers, 2);
  EXPECT_EQ(ReadFile(localDir, "keep.txt"), "kept");
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
}

// The floor: unreadable is never "none yet"; it is read only where no other
// user can change it, and the client folder's copy (for earlier launchers)
// decides nothing.
TEST_F(SignedListTest, ReleaseFloorFailsClosedAndIsKeptForTheUser) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(10);
  Synchronize();
  EXPECT_EQ(ReadFile(SharedFloorPath()), "release:10\n");
  EXPECT_EQ(ReadFile(UserFloorPath()), "release:10\n");

  PublishSigned(9);  // a replayed older release
  const struct {
    const char* label;
    std::function<void()> spoil;
    const char* expected;
  } cases[] = {
      {"shared floor deleted", [&] { fs::remove(Utf8Path(SharedFloorPath())); }, "mais antiga"},
      {"shared floor lowered", [&] { WriteFile(SharedFloorPath(), "release:1\n"); }, "mais antiga"},
      {"shared floor replaced by a folder",
       [&] {
         fs::remove(Utf8Path(SharedFloorPath()));
         fs::create_directory(Utf8Path(SharedFloorPath()));
       },
       "mais antiga"},
      {"shared floor garbled", [&] { WriteFile(SharedFloorPath(), "garbage\n"); }, "mais antiga"},
      {"user's floor garbled, shared deleted",
       [&] {
         fs::remove(Utf8Path(SharedFloorPath()));
         WriteFile(UserFloorPath(), "\n");
       },
       "não pôde ser lido"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    c.spoil();
    ExpectRefused(c.expected);
    EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");
    fs::remove_all(Utf8Path(SharedFloorPath()));
    WriteFile(SharedFloorPath(), "release:10\n");
    WriteFile(UserFloorPath(), "release:10\n");
  }

  // Accepting a release brings a lowered copy back up, and never writes one lower.
  WriteFile(SharedFloorPath(), "release:2\n");
  PublishSigned(10);
  Synchronize();
  EXPECT_EQ(ReadFile(SharedFloorPath()), "release:10\n");
  RememberListRelease(localDir, 7);
  EXPECT_EQ(ReadFile(SharedFloorPath()), "release:10\n");
  EXPECT_EQ(ReadFile(UserFloorPath()), "release:10\n");
  EXPECT_EQ(AcceptedListRelease(localDir), 10u);
}

// A floor only another user's launcher could have raised (the client folder's
// copy, or one in a state folder other users may write) must not freeze this
// user's updates.
TEST_F(SignedListTest, FloorAnotherUserCouldRaiseDoesNotBlockANewerRelease) {
  const std::string huge = "release:18446744073709551615\n";
  const struct {
    const char* label;
    std::function<bool()> plant;  // false: not possible here
  } cases[] = {
      {"in the client folder", [&] { return WriteFile(SharedFloorPath(), huge), true; }},
      {"in a state folder other users may write",
       [&] {
         const std::string state = UserStateFolder(localDir);
         WriteFile(UserFloorPath(), huge);
         return testsupport::GiveToAnotherUser(state) && OtherUsersMayWrite(state);
       }},
  };
  std::uint64_t release = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(serverDir, "a.txt", "release " + std::to_string(release));
    PublishSigned(release);
    Synchronize();
    if (!c.plant()) continue;
    ++release;
    WriteFile(serverDir, "a.txt", "release " + std::to_string(release));
    PublishSigned(release);
    ASSERT_NO_THROW(Synchronize());
    EXPECT_EQ(ReadFile(localDir, "a.txt"), "release " + std::to_string(release));
    EXPECT_EQ(ReadFile(SharedFloorPath()), "release:" + std::to_string(release) + "\n");
    ++release;
  }
}

// Another user plants links at the temporary names launchers used to write
// in the client folder (the list's, the release floor's, the validators');
// the files they lead to, outside the folder, are never written through them.
TEST_F(SignedListTest, TemporaryFilesAreNewFilesNotPlantedLinks) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(6);
  const fs::path serverList = Utf8Path(JoinPath(serverDir, "SHA1SUMS"));
  fs::last_write_time(serverList, fs::last_write_time(serverList) - std::chrono::hours(1));  // validators kept
  const std::string outside = JoinPath(local.Utf8(), "outside");
  const char* planted[] = {"SHA1SUMS.kivlist", "SHA1SUMS.release.kivlist", ".kivlistvalidators.kivtemp"};
  fs::create_directories(Utf8Path(localDir));
  for (const char* name : planted) {
    WriteFile(outside, name, "not the launcher's");
    std::error_code error;
    fs::create_symlink(Utf8Path(JoinPath(outside, name)), Utf8Path(JoinPath(localDir, name)), error);
    if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  }
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");
  for (const char* name : planted) EXPECT_EQ(ReadFile(outside, name), "not the launcher's") << name;
  EXPECT_FALSE(fs::is_symlink(Utf8Path(JoinPath(localDir, "SHA1SUMS"))));
  EXPECT_EQ(ReadFile(localDir, "SHA1SUMS"), ReadFile(serverDir, "SHA1SUMS"));
}

TEST_F(SignedListTest, OversizedSignatureIsRefusedWhileItArrives) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(3);
  WriteFile(serverDir, "SHA1SUMS.minisig",
            ReadFile(serverDir, "SHA1SUMS.minisig") + std::string(kMaxListSignatureBytes, '\n'));
  ExpectRefused("limite de 65536 bytes");
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(localDir, "a.txt"))));
}

TEST_F(SignedListTest, EncryptedKeyNeedsItsPassword) {
  const TKeyPair locked(JoinPath(keyDir, "locked"), "correct horse");
  WriteFile(serverDir, "a.txt", "alpha");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  options.SignKeyPath = locked.secretPath;
  options.Release = 3;
  options.SignKeyPassword = [] { return std::string("wrong"); };
  try {
    Publish(options);
    ADD_FAILURE() << "signed with a wrong password";
  } catch (const ESigningError& error) {
    EXPECT_EQ(error.Message().find("wrong"), std::string::npos);
    EXPECT_NE(error.Message().find("senha errada"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(fs::exists(Utf8Path(JoinPath(serverDir, "SHA1SUMS"))));  // nothing published
  options.SignKeyPassword = [] { return std::string("correct horse"); };
  Publish(options);
  sync.UpdatePublicKey = locked.publicLine;
  Synchronize();
  EXPECT_EQ(AcceptedListRelease(localDir), 3u);
}

// The minisign tool on the path (native builds): its signatures verify here, ours there.
class MinisignInterop : public SignedListTest {
 protected:
  void SetUp() override {
    if (PathDelim == '\\' || std::system("minisign -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "no minisign tool";
    SignedListTest::SetUp();
  }
  static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
};

TEST_F(MinisignInterop, ListSignedByMinisignVerifiesInTheLauncher) {
  const std::string sec = JoinPath(keyDir, "m.key");
  const std::string pub = JoinPath(keyDir, "m.pub");
  ASSERT_EQ(Run("minisign -G -W -s " + sec + " -p " + pub), 0);
  WriteFile(serverDir, "a.txt", "alpha");
  TPublishOptions unsigned_;
  unsigned_.ReleaseDir = serverDir;
  Publish(unsigned_);
  const std::string list = JoinPath(serverDir, "SHA1SUMS");
  const std::string pubText = ReadFile(pub);
  const TMinisignPublicKey publicKey = ParseMinisignPublicKey(pubText);
  for (const std::string& legacy : {std::string(), std::string(" -l")}) {
    SCOPED_TRACE(legacy.empty() ? "prehashed (ED)" : "legacy (Ed)");
    ASSERT_EQ(Run("minisign -S -W" + legacy + " -s " + sec + " -t 'release:21' -m " + list), 0);
    EXPECT_EQ(VerifyListSignature(ReadFile(list), ReadFile(serverDir, "SHA1SUMS.minisig"), publicKey), 21u);
  }
  sync.UpdatePublicKey = FormatMinisignPublicKey(publicKey);
  Synchronize();
  EXPECT_EQ(ReadFile(localDir, "a.txt"), "alpha");
}

TEST_F(MinisignInterop, OurSignaturesAndKeysWorkInMinisign) {
  WriteFile(serverDir, "a.txt", "alpha");
  PublishSigned(8);
  const std::string list = JoinPath(serverDir, "SHA1SUMS");
  EXPECT_EQ(Run("minisign -V -H -p " + key->publicPath + " -m " + list), 0);
  EXPECT_EQ(Run("minisign -V -P " + key->publicLine + " -m " + list), 0);
  WriteFile(serverDir, "SHA1SUMS", ReadFile(serverDir, "SHA1SUMS") + "x");
  EXPECT_NE(Run("minisign -V -p " + key->publicPath + " -m " + list), 0);

  // Our secret keys sign in minisign, unencrypted and encrypted (password on its standard input).
  const TKeyPair locked(JoinPath(keyDir, "locked"), "pw");
  EXPECT_EQ(Run("minisign -S -W -s " + key->secretPath + " -m " + list), 0);
  EXPECT_EQ(Run("minisign -V -p " + key->publicPath + " -m " + list), 0);
  EXPECT_EQ(Run("echo pw | minisign -S -s " + locked.secretPath + " -m " + list), 0);
  EXPECT_EQ(Run("minisign -V -p " + locked.publicPath + " -m " + list), 0);
}

// Keys made by `minisign -G` sign releases here: unencrypted (-W, whose
// checksum minisign leaves all zero) and encrypted with minisign's own
// scrypt cost. A damaged unencrypted key is still refused.
TEST_F(MinisignInterop, KeysMadeByMinisignSign) {
  WriteFile(serverDir, "a.txt", "alpha");
  const std::string list = JoinPath(serverDir, "SHA1SUMS");
  struct Case {
    const char* name;
    std::string generate;  // the options of `minisign -G` and what it reads
    std::string password;
  };
  const Case cases[] = {
      {"unencrypted", "minisign -G -W", ""},
      {"encrypted", "printf 'pw\\npw\\n' | minisign -G", "pw"},
  };
  std::uint64_t release = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string sec = JoinPath(keyDir, std::string(c.name) + ".key");
    const std::string pub = JoinPath(keyDir, std::string(c.name) + ".pub");
    ASSERT_EQ(Run(c.generate + " -s " + sec + " -p " + pub), 0);
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.SignKeyPath = sec;
    options.Release = ++release;
    const std::string password = c.password;
    options.SignKeyPassword = [password] { return password; };
    Publish(options);
    EXPECT_EQ(Run("minisign -V -p " + pub + " -m " + list), 0);
    sync.UpdatePublicKey = FormatMinisignPublicKey(ParseMinisignPublicKey(ReadFile(pub)));
    Synchronize();
    EXPECT_EQ(AcceptedListRelease(localDir), release);
  }

  // One bit of the stored public half flipped: no checksum says so, the halves do.
  const std::string sec = JoinPath(keyDir, "unencrypted.key");
  const std::string text = ReadFile(sec);
  const std::size_t lineStart = text.find('\n') + 1;
  std::string bytes = *Base64Decode(text.substr(lineStart, text.find('\n', lineStart) - lineStart));
  bytes[54 + 8 + 40] = static_cast<char>(bytes[54 + 8 + 40] ^ 1);
  const std::string damaged = JoinPath(keyDir, "damaged.key");
  WriteFile(damaged, text.substr(0, lineStart) + Base64Encode(bytes) + "\n");
  TPublishOptions options;
  options.ReleaseDir = serverDir;
  options.SignKeyPath = damaged;
  options.Release = ++release;
  try {
    Publish(options);
    ADD_FAILURE() << "signed with a damaged key";
  } catch (const ESigningError& error) {
    EXPECT_NE(error.Message().find("chave secreta danificada"), std::string::npos) << error.Message();
  }
}

}  // namespace
}  // namespace kiv
