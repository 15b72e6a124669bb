/*
 * Reads and writes minisign's key and signature text layouts over a strict base64 codec, and reads
 * values out of trusted comments. Parsing splits the text into lines, checks or skips the comment
 * lines, decodes each base64 line through DecodeExactly, which demands an exact byte count, and
 * slices the bytes at fixed offsets. The Format functions join the same pieces in the same order.
 * Malformed keys and signatures raise EMinisignFormat with a catalogue message, while Base64Decode
 * and the comment readers return nullopt instead.
 */
#include "core/minisign.h"

#include <vector>

#include "core/resources.h"

namespace kiv {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kTrustedPrefix[] = "trusted comment: ";
constexpr char kUntrustedPrefix[] = "untrusted comment: ";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Lines without their "\n" or "\r\n".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Empty text gives no lines and a final "\n" adds no empty one, but inner empty lines stay:
  // "a\n\nb" gives three.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// what is taken by reference because MessageOf finds a message by the catalogue slot the reference
// points to; a copied pointer would name none. Bad base64 and a wrong length give the same
// message.
std::string DecodeExactly(const std::string& text, std::size_t size, const char* const& what) {
  const std::optional<std::string> bytes = Base64Decode(text);
  if (!bytes || bytes->size() != size)
    throw EMinisignFormat(MessageOf(sminisignnotbase64, {MessageOf(what), std::to_string(size)}));
  return *bytes;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  std::string out;
  // Four characters per started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as i + 2 < size so that sizes below 3 cannot wrap; only whole triples are encoded
  // here.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and "==", two give three and "=": "M" becomes "TQ==".
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  // Unpadded base64 fails here; an empty text decodes to empty bytes, not nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      // '=' counts only as the third or fourth character of the last group; elsewhere it reaches
      // Base64Value and fails, and any letter after it fails below, so "AB=C" is refused.
      if (c == '=' && last && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      values[k] = Base64Value(c);
      if (values[k] < 0) return std::nullopt;
    }
    const unsigned v = (static_cast<unsigned>(values[0]) << 18) | (static_cast<unsigned>(values[1]) << 12) |
                       (static_cast<unsigned>(values[2]) << 6) | static_cast<unsigned>(values[3]);
    // Canonical form only: the bits the padding drops must be zero.
    if ((padding == 1 && (v & 0xFF) != 0) || (padding == 2 && (v & 0xFFFF) != 0)) return std::nullopt;
    out += static_cast<char>((v >> 16) & 0xFF);
    if (padding < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (padding < 1) out += static_cast<char>(v & 0xFF);
  }
  return out;
}

TMinisignPublicKey ParseMinisignPublicKey(const std::string& text) {
  std::string line;
  for (const std::string& candidate : Lines(text)) {
    const std::string trimmed = Trim(candidate);
    if (trimmed.empty() || StartsWith(trimmed, kUntrustedPrefix)) continue;
    // Blank and untrusted-comment lines are skipped wherever they stand; a second line of any
    // other kind, a trusted comment included, is refused.
    if (!line.empty()) throw EMinisignFormat(MessageOf(sminisignkeylines));
    line = trimmed;
  }
  if (line.empty()) throw EMinisignFormat(MessageOf(sminisignkeyempty));
  // 42 bytes: algorithm 2, key id 8 from offset 2, key 32 from offset 10. Keys accept only "Ed".
  const std::string bytes = DecodeExactly(line, 42, sminisignpublickey);
  if (bytes.compare(0, 2, "Ed") != 0) throw EMinisignFormat(MessageOf(sminisignkeyalgorithm));
  return TMinisignPublicKey{bytes.substr(2, 8), bytes.substr(10, 32)};
}

std::string FormatMinisignPublicKey(const TMinisignPublicKey& key) { return Base64Encode("Ed" + key.KeyId + key.Key); }

TMinisignSignature ParseMinisignSignature(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  // The comment prefixes are matched untrimmed, so a blank before either one fails; lines after
  // the fourth are allowed only when blank.
  if (lines.size() < 4 || !StartsWith(lines[0], kUntrustedPrefix) || !StartsWith(lines[2], kTrustedPrefix))
    throw EMinisignFormat(MessageOf(sminisignsignatureform));
  for (std::size_t i = 4; i < lines.size(); ++i)
    if (!Trim(lines[i]).empty()) throw EMinisignFormat(MessageOf(sminisignsignaturelines));
  // 74 bytes: algorithm 2, key id 8 from offset 2, signature 64 from offset 10.
  const std::string bytes = DecodeExactly(Trim(lines[1]), 74, sminisignsignature);
  TMinisignSignature signature;
  if (bytes.compare(0, 2, "ED") == 0)
    signature.Prehashed = true;
  else if (bytes.compare(0, 2, "Ed") == 0)
    signature.Prehashed = false;
  else
    throw EMinisignFormat(MessageOf(sminisignsignaturealgorithm));
  signature.KeyId = bytes.substr(2, 8);
  signature.Signature = bytes.substr(10, 64);
  // sizeof counts the terminator, hence the - 1 (17 characters); the rest is kept untrimmed,
  // because the global signature covers that exact text.
  signature.TrustedComment = lines[2].substr(sizeof kTrustedPrefix - 1);
  signature.GlobalSignature = DecodeExactly(Trim(lines[3]), 64, sminisignglobalsignature);
  return signature;
}

std::string FormatMinisignSignature(const TMinisignSignature& signature, const std::string& untrustedComment) {
  return std::string(kUntrustedPrefix) + untrustedComment + "\n" +
         Base64Encode((signature.Prehashed ? "ED" : "Ed") + signature.KeyId + signature.Signature) + "\n" +
         kTrustedPrefix + signature.TrustedComment + "\n" + Base64Encode(signature.GlobalSignature) + "\n";
}

std::optional<std::string> TrustedCommentValue(const std::string& comment, const std::string& key) {
  std::size_t start = 0;
  while (start <= comment.size()) {
    std::size_t end = comment.find_first_of(" \t", start);
    if (end == std::string::npos) end = comment.size();
    // A word must be longer than the key, so a bare key and the empty words between repeated
    // blanks are passed over; "a:1 release:42" with key "release:" gives "42".
    if (end - start > key.size() && comment.compare(start, key.size(), key) == 0)
      return comment.substr(start + key.size(), end - start - key.size());
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> ReleaseOfTrustedComment(const std::string& comment) {
  const std::optional<std::string> word = TrustedCommentValue(comment, "release:");
  if (!word) return std::nullopt;
  std::uint64_t value = 0;
  // Only the first release word counts: "release:4a" gives nullopt even when a valid one follows.
  for (const char c : *word) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Refuses when value * 10 + digit would pass UINT64_MAX: with value 1844674407370955161, digit
    // 6 fails because (UINT64_MAX - 6) / 10 is 1844674407370955160, while digit 5 passes and gives
    // UINT64_MAX.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string MinisignKeyIdText(const std::string& keyId) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // i-- > 0 walks from the last byte to the first without wrapping; bytes 0A FF give "FF0A", and
  // an empty id gives "".
  for (std::size_t i = keyId.size(); i-- > 0;) {
    const auto byte = static_cast<unsigned char>(keyId[i]);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace kiv
