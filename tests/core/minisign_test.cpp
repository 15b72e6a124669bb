/*
 * Exercises the minisign helpers: strict Base64, reading and writing public keys and four-line
 * signature files, pulling the release number out of a trusted comment, and the launcher
 * configuration's check of its UpdatePublicKey setting. Inputs are built from kKeyBytes or
 * repeated filler bytes, written with the format functions and read back, so each round trip must
 * return every field unchanged. Every malformed key or signature is expected to raise
 * EMinisignFormat, while the configuration turns a bad key into EConfigurationError. The tests
 * share only the constant key bytes.
 */
#include "core/minisign.h"

#include <gtest/gtest.h>

#include "core/launcherconfiguration.h"

namespace kiv {
namespace {

// A public key as `minisign -G` writes it (key id 0x0102030405060708 stored little-endian).
const std::string kKeyBytes =
    std::string("Ed") + std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8) + std::string(32, 'k');

TEST(Minisign, Base64RoundTripAndCanonicalForm) {
  // Lengths 0 to 4 cover every padding case, and the four raw bytes include a zero and high-bit
  // bytes.
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                  std::string("\0\xff\x10\x80", 4), kKeyBytes}) {
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
  }
  EXPECT_EQ(Base64Encode("foob"), "Zm9vYg==");
  // Decoding is strict: a length that is not a multiple of four, padding out of place or alone,
  // whitespace, or a non-canonical last group each yield no value.
  for (const char* bad : {"Zm9", "Zm9vYh==", "Zm=v", "Zm9v\n", "Zm9v YmFy", "====", "Zg=x"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Base64Decode(bad).has_value());
  }
}

TEST(Minisign, PublicKeyAloneOrAfterItsComment) {
  const std::string line = Base64Encode(kKeyBytes);
  // The key line is accepted alone, padded with spaces and CRLF, or after an untrusted comment
  // line; formatting always gives back just the Base64 line.
  for (const std::string& text :
       {line, "  " + line + "\r\n", "untrusted comment: minisign public key 0102\n" + line + "\n"}) {
    const TMinisignPublicKey key = ParseMinisignPublicKey(text);
    // KeyId holds the eight raw bytes after the two-byte algorithm tag; MinisignKeyIdText prints
    // them reversed, so stored 08..01 reads 0102030405060708.
    EXPECT_EQ(key.KeyId, kKeyBytes.substr(2, 8));
    EXPECT_EQ(key.Key, std::string(32, 'k'));
    EXPECT_EQ(MinisignKeyIdText(key.KeyId), "0102030405060708");
    EXPECT_EQ(FormatMinisignPublicKey(key), line);
  }
}

TEST(Minisign, MalformedPublicKeysAreRefused) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"comment only", "untrusted comment: x\n"},
      {"not base64", "RWQ!notbase64"},
      {"one byte short", Base64Encode(kKeyBytes.substr(0, 41))},
      {"other algorithm", Base64Encode("Ex" + kKeyBytes.substr(2))},
      {"two key lines", Base64Encode(kKeyBytes) + "\n" + Base64Encode(kKeyBytes)},
      {"a signature instead", Base64Encode("ED" + std::string(72, 's'))},
  };
  for (const auto& [label, text] : cases) {
    SCOPED_TRACE(label);
    EXPECT_THROW(ParseMinisignPublicKey(text), EMinisignFormat);
  }
}

TEST(Minisign, SignatureFileLayout) {
  TMinisignSignature signature;
  signature.KeyId = kKeyBytes.substr(2, 8);
  signature.Signature = std::string(64, 's');
  signature.TrustedComment = "timestamp:1\tfile:SHA1SUMS\thashed\trelease:42";
  signature.GlobalSignature = std::string(64, 'g');
  const std::string text = FormatMinisignSignature(signature, "signature from test");
  // rfind at position 0 returns 0 only when the text starts with this line.
  EXPECT_EQ(text.rfind("untrusted comment: signature from test\n", 0), 0u);
  const TMinisignSignature read = ParseMinisignSignature(text);
  EXPECT_TRUE(read.Prehashed);
  EXPECT_EQ(read.KeyId, signature.KeyId);
  EXPECT_EQ(read.Signature, signature.Signature);
  EXPECT_EQ(read.TrustedComment, signature.TrustedComment);
  EXPECT_EQ(read.GlobalSignature, signature.GlobalSignature);

  // Clearing Prehashed must also survive a write and read.
  signature.Prehashed = false;
  EXPECT_FALSE(ParseMinisignSignature(FormatMinisignSignature(signature, "legacy")).Prehashed);

  const std::string lines[] = {"untrusted comment: x", Base64Encode("ED" + std::string(72, 's')),
                               "trusted comment: release:1", Base64Encode(std::string(64, 'g'))};
  // A signature file must be exactly four lines: untrusted comment, signature, a line starting
  // "trusted comment: ", then a 64-byte global signature; each case breaks one of these.
  const std::pair<const char*, std::string> bad[] = {
      {"three lines", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n"},
      {"no trusted comment", lines[0] + "\n" + lines[1] + "\nrelease:1\n" + lines[3] + "\n"},
      {"unknown algorithm",
       lines[0] + "\n" + Base64Encode("EX" + std::string(72, 's')) + "\n" + lines[2] + "\n" + lines[3] + "\n"},
      {"short global signature",
       lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + Base64Encode(std::string(63, 'g')) + "\n"},
      {"html page", "<html>\n<body>\n</body>\n</html>\n"},
      {"more after it", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\nextra\n"},
  };
  for (const auto& [label, text] : bad) {
    SCOPED_TRACE(label);
    EXPECT_THROW(ParseMinisignSignature(text), EMinisignFormat);
  }
}

TEST(Minisign, ReleaseNumberOfTheTrustedComment) {
  // The number must follow "release:" with no letter before it, be all digits up to a space or the
  // end, and fit in 64 bits: UINT64_MAX is read, one more is refused.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"timestamp:1700000000\tfile:SHA1SUMS\thashed\trelease:12", 12},
      {"release:0", 0},
      {"release:7 built by CI", 7},
      {"release:18446744073709551615", UINT64_MAX},
      {"release:18446744073709551616", std::nullopt},
      {"timestamp:1700000000\tfile:SHA1SUMS\thashed", std::nullopt},
      {"prerelease:5", std::nullopt},
      {"release:5a", std::nullopt},
      {"release:", std::nullopt},
  };
  for (const auto& [comment, expected] : cases) {
    SCOPED_TRACE(comment);
    EXPECT_EQ(ReleaseOfTrustedComment(comment), expected);
  }
}

TEST(Minisign, ConfigurationRefusesAKeyThatDoesNotRead) {
  TLauncherConfiguration configuration;
  const std::vector<std::string> base = {"ProgramName=P", "BaseURL=http://h", "DefaultLauncherInstallDir=C:\\L",
                                         "DefaultAppInstallDir=C:\\A"};
  std::vector<std::string> lines = base;
  configuration.LoadFromLines(lines);
  EXPECT_EQ(configuration.UpdatePublicKey, "");
  // The spaces around the value are trimmed, so the stored key is the bare Base64 line.
  lines.push_back("UpdatePublicKey= " + Base64Encode(kKeyBytes) + " ");
  configuration.LoadFromLines(lines);
  EXPECT_EQ(configuration.UpdatePublicKey, Base64Encode(kKeyBytes));
  lines = base;
  lines.push_back("UpdatePublicKey=RWQ-not-a-key");
  // A key that does not parse makes loading fail instead of being stored.
  EXPECT_THROW(configuration.LoadFromLines(lines), EConfigurationError);
}

}  // namespace
}  // namespace kiv
