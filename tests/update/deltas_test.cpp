// Binary patches: kivpublish --delta-from writes them with their index, and
// the synchroniser applies them against the real nginx of scripts/servers.sh,
// falling back to whole files whenever a patch cannot be trusted or used.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "core/minisign.h"
#include "core/resources.h"
#include "deltawriter.h"
#include "listsigner.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/paths.h"
#include "platform/sha1.h"
#include "publisher.h"
#include "servedsync.h"
#include "support/testsupport.h"
#include "update/deltaindex.h"
#include "update/deltapatch.h"
#include "update/listsignature.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

using testsupport::ReadFile;
using testsupport::WriteFile;

// Bytes no compressor can shrink: only a patch makes an update small.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A new version of `base`: a few bytes changed, a block inserted, the tail cut.
std::string Edited(const std::string& base, unsigned seed) {
  std::string next = base;
  for (std::size_t i = 1000; i < 1100; ++i) next[i] = static_cast<char>(next[i] ^ 0x5A);
  next.insert(next.size() / 2, RandomBytes(4000, seed));
  next.resize(next.size() - 3000);
  return next;
}

// The start of a zstd frame that announces `size` bytes of result (a
// four-byte content size), with one empty last block: all a patch needs to
// ask for more than the decoder may make.
std::string FrameAnnouncing(std::uint32_t size) {
  std::string frame = {'\x28', '\xB5', '\x2F', '\xFD', '\x80', '\x58'};
  for (int shift = 0; shift < 32; shift += 8) frame += static_cast<char>((size >> shift) & 0xFF);
  return frame + std::string{'\x01', '\x00', '\x00'};
}

std::string ApplyToTemporary(const std::string& folder, const std::string& base, const std::string& patchPath,
                             TSHA1Digest& digest) {
  const std::string output = JoinPath(folder, "applied-" + testsupport::Unique());
  digest = ApplyDeltaPatch(base, patchPath, output);
  return ReadFile(output);
}

// A key pair with the quick scrypt setting (the format is the same).
struct TKey {
  explicit TKey(const std::string& folder) {
    fs::create_directories(Utf8Path(folder));
    secretPath = JoinPath(folder, "kiv.key");
    publicLine = GenerateMinisignKeyPair(secretPath, JoinPath(folder, "kiv.pub"), "", TKeyDerivation{524288, 16777216});
  }
  std::string secretPath, publicLine;
};

TEST(DeltaPublishTest, PatchesForChangedFilesBesideAnUnchangedList) {
  const testsupport::TTempFolder work("deltapub");
  const std::string older = JoinPath(work.Utf8(), "r1"), old = JoinPath(work.Utf8(), "r2"),
                    root = JoinPath(work.Utf8(), "r3"), copy = JoinPath(work.Utf8(), "r3-plain");
  const std::string v1 = RandomBytes(200000, 1), v2 = Edited(v1, 2), v3 = Edited(v2, 3);
  for (const auto& [folder, content] : {std::pair{older, v1}, std::pair{old, v2}, std::pair{root, v3}}) {
    WriteFile(folder, "lib/app.jar", content);
    WriteFile(folder, "same.txt", "unchanged");
  }
  WriteFile(older, "note.txt", "o");
  WriteFile(old, "note.txt", "old note");
  WriteFile(root, "note.txt", "new note, all of it different");  // a patch would not pay
  WriteFile(root, "added.txt", "new");
  const TKey key(JoinPath(work.Utf8(), "key"));
  for (const std::string& folder : {older, old}) {
    TPublishOptions options;
    options.ReleaseDir = folder;
    Publish(options);
  }
  fs::copy(Utf8Path(root), Utf8Path(copy), fs::copy_options::recursive);
  TPublishOptions plain;
  plain.ReleaseDir = copy;
  plain.SignKeyPath = key.secretPath;
  plain.Release = 7;
  Publish(plain);

  TPublishOptions options = plain;
  options.ReleaseDir = root;
  options.DeltaFrom = {old, older};
  EXPECT_EQ(Publish(options).Deltas, 2u);

  // The list is what it is without patches, byte for byte, and names none of them.
  EXPECT_EQ(ReadFile(root, "SHA1SUMS"), ReadFile(copy, "SHA1SUMS"));
  EXPECT_EQ(ReadFile(root, "SHA1SUMS").find("kivdeltas"), std::string::npos);
  EXPECT_EQ(ReadFile(root, "SHA1SUMS").find("SHA1SUMS.deltas"), std::string::npos);

  const std::string indexText = ReadFile(root, kDeltaIndexName);
  TDeltaIndex index;
  ASSERT_TRUE(ReadDeltaIndexText(indexText, index)) << indexText;
  ASSERT_EQ(index.size(), 2u) << indexText;
  std::map<TSHA1Digest, std::string> bases{{SHA1OfBuffer(v1), v1}, {SHA1OfBuffer(v2), v2}};
  for (const TDeltaEntry& entry : index) {
    SCOPED_TRACE(entry.Path);
    EXPECT_EQ(entry.Target, SHA1OfBuffer(v3));
    ASSERT_EQ(bases.count(entry.Base), 1u);
    EXPECT_EQ(entry.Path, DeltaPatchPath(entry.Base, entry.Target));
    const std::string patchPath = JoinPath(root, entry.Path);
    EXPECT_EQ(static_cast<std::int64_t>(ReadFile(patchPath).size()), entry.Size);
    EXPECT_LT(entry.Size, 20000);  // the file is 200 kB of noise
    TSHA1Digest digest{};
    EXPECT_EQ(ApplyToTemporary(work.Utf8(), bases[entry.Base], patchPath, digest), v3);
    EXPECT_EQ(digest, entry.Target);
  }
  // The index is signed with the list's release.
  const TMinisignPublicKey publicKey = ParseMinisignPublicKey(key.publicLine);
  EXPECT_EQ(VerifyListSignature(indexText, ReadFile(root, kDeltaIndexSignatureName), publicKey), 7u);
  EXPECT_NE(ReadFile(root, kDeltaIndexSignatureName).find("file:SHA1SUMS.deltas"), std::string::npos);

  // Published again without patches: no index of this folder's past stays,
  // and no patch of it.
  TPublishOptions again;
  again.ReleaseDir = root;
  Publish(again);
  EXPECT_FALSE(FileExists(JoinPath(root, kDeltaIndexName)));
  EXPECT_FALSE(FileExists(JoinPath(root, kDeltaIndexSignatureName)));
  EXPECT_TRUE(ListFilesRecursive(JoinPath(root, kDeltaFolderName)).empty());
  EXPECT_EQ(ReadFile(root, "SHA1SUMS"), ReadFile(copy, "SHA1SUMS"));
}

TEST(DeltaPublishTest, OldFolderThatIsNotAPublicationIsRefused) {
  const testsupport::TTempFolder work("deltapub");
  WriteFile(work.Utf8(), "new/a.txt", "a");
  WriteFile(work.Utf8(), "old/a.txt", "b");
  TPublishOptions options;
  options.ReleaseDir = JoinPath(work.Utf8(), "new");
  options.DeltaFrom = {JoinPath(work.Utf8(), "old")};
  EXPECT_THROW(Publish(options), EDeltaWriteError);
  EXPECT_FALSE(FileExists(JoinPath(options.ReleaseDir, "SHA1SUMS")));
}

// kivpublish names patches by digests only; an index naming a path Windows
// would store under another name (or open as a device) is not one it wrote,
// and is not used at all.
TEST(DeltaIndexTest, PathsWindowsWouldStoreOtherwiseRefuseTheIndex) {
  const std::string digests = SHA1ToHex(SHA1OfBuffer("new")) + " " + SHA1ToHex(SHA1OfBuffer("old")) + " ";
  const struct {
    const char* path;
    bool read;
  } cases[] = {
      {"kivdeltas/a-b.zstpatch", true},
      {"kivdeltas./a-b.zstpatch", false},
      {"kivdeltas/a-b.zstpatch.", false},
      {"kivdeltas/con.zstpatch", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TDeltaIndex index;
    EXPECT_EQ(ReadDeltaIndexText(digests + "kivdeltas/first.zstpatch 10\n" + digests + c.path + " 10\n", index),
              c.read);
    EXPECT_EQ(index.size(), c.read ? 2u : 0u);
  }
}

TEST(DeltaPatchTest, DamagedPatchesAreRefused) {
  const testsupport::TTempFolder work("deltapatch");
  const std::string base = RandomBytes(50000, 4), target = Edited(base, 5);
  const std::string patch = MakeDeltaPatch(base, target);
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string flipped = patch;
  flipped[patch.size() / 2] = static_cast<char>(flipped[patch.size() / 2] ^ 0xFF);
  const std::vector<Case> cases{
      {"cut short", patch.substr(0, patch.size() - 10)},
      {"trailing bytes", patch + "xyz"},
      {"not zstd", "hello, world"},
      {"result past the limit", FrameAnnouncing(static_cast<std::uint32_t>(kMaxDeltaFileBytes + 1))},
      {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = JoinPath(work.Utf8(), std::string(c.label) + ".zstpatch");
    WriteFile(path, c.bytes);
    TSHA1Digest digest{};
    EXPECT_THROW(ApplyToTemporary(work.Utf8(), base, path, digest), EDeltaPatchError);
  }
  // A flipped byte either fails the frame's checks or gives other bytes.
  WriteFile(JoinPath(work.Utf8(), "flipped"), flipped);
  try {
    TSHA1Digest digest{};
    ApplyToTemporary(work.Utf8(), base, JoinPath(work.Utf8(), "flipped"), digest);
    EXPECT_NE(digest, SHA1OfBuffer(target));
  } catch (const EDeltaPatchError&) {
  }
  // Against another base, the same patch cannot give the target.
  WriteFile(JoinPath(work.Utf8(), "good"), patch);
  try {
    TSHA1Digest digest{};
    ApplyToTemporary(work.Utf8(), RandomBytes(50000, 6), JoinPath(work.Utf8(), "good"), digest);
    EXPECT_NE(digest, SHA1OfBuffer(target));
  } catch (const EDeltaPatchError&) {
  }
}

// The synchroniser: release 1 is installed, release 2 changes app/data.bin
// and is published with patches from release 1; each case spoils something
// first and says whether the patch must still be used.
class DeltaSyncTest;
struct TDeltaCase {
  const char* label;
  bool signedList;
  std::function<void(DeltaSyncTest&)> spoil;
  bool patched;
  const char* reason;  // part of the fallback's text
};

class DeltaSyncTest : public ServedSyncTest, public ::testing::WithParamInterface<TDeltaCase> {
 public:
  DeltaSyncTest() : ServedSyncTest("delta") {}
  using ServedSyncTest::localDir;
  using ServedSyncTest::serverDir;
  void SetUp() override {
    ServedSyncTest::SetUp();
    if (HasFatalFailure()) return;
    sync.OnUpdateProgress = [this](TFileSinchronizer*, const std::string& text, std::int32_t) {
      texts.push_back(text);
    };
  }
  void PublishRelease(std::uint64_t release, std::vector<std::string> deltaFrom = {}) {
    TPublishOptions options;
    options.ReleaseDir = serverDir;
    options.DeltaFrom = std::move(deltaFrom);
    if (key) {
      options.SignKeyPath = key->secretPath;
      options.Release = release;
    }
    Publish(options);
  }
  std::vector<std::string> TextsStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& text : texts)
      if (text.rfind(prefix, 0) == 0) found.push_back(text.substr(prefix.size()));
    return found;
  }
  // Puts `patch` in place of the published one and indexes it with its size.
  void ReplacePatch(const std::string& patch) {
    TDeltaEntry entry = OnlyDelta();
    WriteFile(JoinPath(serverDir, entry.Path), patch);
    entry.Size = static_cast<std::int64_t>(patch.size());
    WriteFile(serverDir, kDeltaIndexName, FormatDeltaIndexLine(entry) + "\n");
  }
  TDeltaEntry OnlyDelta() {
    TDeltaIndex index;
    EXPECT_TRUE(ReadDeltaIndexText(ReadFile(serverDir, kDeltaIndexName), index));
    EXPECT_EQ(index.size(), 1u);
    return index.empty() ? TDeltaEntry{} : index.front();
  }

  const std::string v1 = RandomBytes(300000, 11), v2 = Edited(v1, 12);
  std::unique_ptr<TKey> key;
  std::vector<std::string> texts;
};

TEST_P(DeltaSyncTest, PatchOrWholeFile) {
  const TDeltaCase& c = GetParam();
  if (c.signedList) {
    key = std::make_unique<TKey>(JoinPath(local.Utf8(), "key"));
    sync.UpdatePublicKey = key->publicLine;
  }
  WriteFile(serverDir, "app/data.bin", v1);
  WriteFile(serverDir, "same.txt", "same");
  PublishRelease(1);
  sync.Synchronize(baseURL, {}, localDir, proxy, "");
  ASSERT_EQ(ReadFile(localDir, "app/data.bin"), v1);

  const std::string previous = JoinPath(local.Utf8(), "release1");
  fs::copy(Utf8Path(serverDir), Utf8Path(previous), fs::copy_options::recursive);
  WriteFile(serverDir, "app/data.bin", v2);
  PublishRelease(2, {previous});
  ASSERT_EQ(OnlyDelta().Base, SHA1OfBuffer(v1));
  if (c.spoil) c.spoil(*this);
  texts.clear();
  sync.Synchronize(baseURL, {}, localDir, proxy, "");

  // Patched or not, the file is the listed one and nothing is left behind.
  EXPECT_EQ(ReadFile(localDir, "app/data.bin"), v2);
  EXPECT_EQ(ReadFile(localDir, "same.txt"), "same");
  EXPECT_FALSE(DirectoryExists(JoinPath(localDir, ".kivstaging")));
  const std::vector<std::string> patched = TextsStartingWith(sfilepatched);
  std::vector<std::string> fallbacks = TextsStartingWith(spatchnotused);
  for (const std::string& text : TextsStartingWith(spatchindexnotused)) fallbacks.push_back(text);
  if (c.patched) {
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(patched[0].rfind("app/data.bin (", 0), 0u) << patched[0];
    EXPECT_TRUE(fallbacks.empty()) << fallbacks.front();
    EXPECT_TRUE(TextsStartingWith(sdownloadingfile).empty());
  } else {
    EXPECT_TRUE(patched.empty());
    ASSERT_EQ(fallbacks.size(), 1u);
    EXPECT_NE(fallbacks[0].find(c.reason), std::string::npos) << fallbacks[0];
    EXPECT_EQ(TextsStartingWith(sdownloadingfile), std::vector<std::string>{"app/data.bin"});
  }
}

const TDeltaCase kDeltaCases[] = {
    {"applied", false, nullptr, true, ""},
    {"applied_signed", true, nullptr, true, ""},
    {"missing_patch", false, [](DeltaSyncTest& t) { fs::remove(Utf8Path(JoinPath(t.serverDir, t.OnlyDelta().Path))); },
     false, "app/data.bin ("},
    {"local_file_changed", false, [](DeltaSyncTest& t) { WriteFile(t.localDir, "app/data.bin", t.v1 + "local edit"); },
     false, "nenhum patch parte da cópia local"},
    {"corrupt_patch", false,
     [](DeltaSyncTest& t) {
       const std::string path = JoinPath(t.serverDir, t.OnlyDelta().Path);
       std::string bytes = ReadFile(path);
       for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 16; ++i) bytes[i] = static_cast<char>(~bytes[i]);
       WriteFile(path, bytes);
     },
     false, "app/data.bin ("},
    {"result_mismatch", false,
     // A sound patch from the right base to other bytes.
     [](DeltaSyncTest& t) { t.ReplacePatch(MakeDeltaPatch(t.v1, t.v2 + "!")); }, false, "não confere com a lista"},
    {"result_past_the_size_limit", false,
     [](DeltaSyncTest& t) { t.ReplacePatch(FrameAnnouncing(static_cast<std::uint32_t>(kMaxDeltaFileBytes + 1))); },
     false, "resultado maior que o limite"},
    {"local_copy_past_the_size_limit", false,
     [](DeltaSyncTest& t) {
       // Sparse: a base past the limit without its bytes on the disk.
       fs::resize_file(Utf8Path(JoinPath(t.localDir, "app/data.bin")), kMaxDeltaFileBytes + 1);
     },
     false, "passa do limite"},
    {"patch_larger_than_indexed", false,
     [](DeltaSyncTest& t) {
       const std::string path = JoinPath(t.serverDir, t.OnlyDelta().Path);
       WriteFile(path, ReadFile(path) + std::string(100, 'x'));
     },
     false, "app/data.bin ("},
    {"missing_index", false, [](DeltaSyncTest& t) { fs::remove(Utf8Path(JoinPath(t.serverDir, kDeltaIndexName))); },
     false, ""},
    {"unreadable_index", false,
     [](DeltaSyncTest& t) { WriteFile(t.serverDir, kDeltaIndexName, "<html>captive portal</html>\n"); }, false,
     "ilegível"},
    {"unsigned_index_in_signed_mode", true,
     [](DeltaSyncTest& t) { fs::remove(Utf8Path(JoinPath(t.serverDir, kDeltaIndexSignatureName))); }, false,
     kDeltaIndexSignatureName},
    {"forged_index_in_signed_mode", true, [](DeltaSyncTest& t) { t.ReplacePatch(MakeDeltaPatch(t.v1, t.v2 + "!")); },
     false, kDeltaIndexSignatureName},
    {"index_signature_of_another_release", true,
     [](DeltaSyncTest& t) {
       // Release 2's index signed again as release 3: a valid signature, not of this list.
       TMinisignSecretKey secret;
       ReadMinisignSecretKey(t.key->secretPath, nullptr, secret);
       const std::string index = JoinPath(t.serverDir, kDeltaIndexName);
       WriteFile(t.serverDir, kDeltaIndexSignatureName, SignFileMinisign(index, kDeltaIndexName, secret, 3, 0));
     },
     false, "publicação 3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeltaSyncTest, ::testing::ValuesIn(kDeltaCases),
                         [](const ::testing::TestParamInfo<TDeltaCase>& info) { return info.param.label; });

}  // namespace
}  // namespace kiv
