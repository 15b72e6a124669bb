/*
 * Keeps a proxy host, port, user and password in a key=value file under a given folder, and can
 * take host and port from the system's proxy setting instead. Load and Save convert between that
 * file and the TProxyConfig fields, storing the password Base64-encoded. Save writes a temporary
 * file and moves it over the old one. SplitProxyString and ProxyHostPortFromString turn a proxy
 * string such as host:8080 into host and port.
 */
#include "proxy/proxyconfig.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "core/resources.h"
#include "platform/asciicase.h"
#include "platform/exception.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/filewalk.h"
#include "platform/fspath.h"
#include "platform/systemproxy.h"

namespace kiv {

namespace {

const char kRelativeFile[] = "app/conf/proxy.properties";

// Breaks on CRLF, a lone CR or a lone LF; blank lines inside are kept, but a final empty line is
// not, so "a CRLF LF b" gives a, an empty line, and b.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The value of the first line whose text before its first "=" is `key`.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
  for (const std::string& line : lines) {
    const auto equals = line.find('=');
    // The key text is not trimmed: " servidor=x" does not match servidor, and the value keeps
    // everything after the first "=".
    if (equals != std::string::npos && EqualsIgnoringCase(line.substr(0, equals), key)) return line.substr(equals + 1);
  }
  return std::string();
}

bool IsSpaceOrControl(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string TProxyConfig::FilePath(const std::string& folder) { return JoinPath(folder, kRelativeFile); }

void TProxyConfig::Load(const std::string& folder) {
  std::ifstream file(Utf8Path(FilePath(folder)), std::ios::binary);
  std::string text;
  if (file) text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // A missing or unreadable file falls back to Clear.
  if (!file || file.bad()) {
    Clear();
    return;
  }
  const std::vector<std::string> lines = SplitLines(text);
  const std::string senha = ValueOf(lines, "senha");
  // An absent or empty senha leaves Password as it was.
  if (!senha.empty()) Password = Base64DecodeString(senha);
  User = ValueOf(lines, "usuario");
  Port = ValueOf(lines, "porta");
  Host = ValueOf(lines, "servidor");
}

void TProxyConfig::Save(const std::string& folder) const {
  // Written with CRLF breaks, which SplitLines accepts like bare ones.
  const std::string text = "servidor=" + Host + "\r\nporta=" + Port + "\r\nusuario=" + User +
                           "\r\nsenha=" + Base64EncodeString(Password) + "\r\n";
  const std::string path = FilePath(folder);
  ForceDirectories(ExtractFileDir(path));
  // Written beside the file and moved over it, so the client never reads half a file.
  const std::string temporary = path + ".kivtmp";
  try {
    {
      // The inner scope closes the stream before the move, so the temporary is no longer held open
      // when it replaces the file.
      std::ofstream out(Utf8Path(temporary), std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      out.close();
      // Checked after close, so a failed flush also counts.
      if (!out) throw Exception(MessageOf(scannotwritefile, {temporary}));
    }
    MoveFileReplacingRetrying(temporary, path, 3000);
  } catch (const std::exception&) {
    unsigned long code = 0;
    TryDeleteFile(temporary, code);
  }
}

void TProxyConfig::Delete(const std::string& folder) const { DeleteFileIfExists(FilePath(folder)); }

bool TProxyConfig::DetectSystemProxy() {
  std::string host, port;
  const bool found = ReadSystemProxy(host, port);
  // Only host and port come from the system; the other two fields are given as empty strings.
  if (found) SetProxy({host, port, "", ""});
  return found;
}

// Parts end at ":" or at blanks and control characters. A part in double quotes keeps those
// characters, with two quotes inside standing for one. For example, "a""b" : 80 gives a"b and 80,
// and host: gives host and an empty part.
std::vector<std::string> SplitProxyString(const std::string& proxy) {
  std::vector<std::string> parts;
  std::size_t p = 0;
  const std::size_t n = proxy.size();
  auto skipBlanks = [&] {
    while (p < n && IsSpaceOrControl(proxy[p])) ++p;
  };
  skipBlanks();
  while (p < n) {
    std::string part;
    if (proxy[p] == '"') {
      ++p;
      while (p < n) {
        if (proxy[p] == '"') {
          if (p + 1 < n && proxy[p + 1] == '"') {
            part.push_back('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        part.push_back(proxy[p++]);
      }
    } else {
      while (p < n && proxy[p] != ':' && !IsSpaceOrControl(proxy[p])) part.push_back(proxy[p++]);
    }
    parts.push_back(part);
    skipBlanks();
    if (p < n && proxy[p] == ':') {
      ++p;
      skipBlanks();
      if (p == n) parts.emplace_back();  // a trailing delimiter ends with an empty part
    }
  }
  return parts;
}

bool ProxyHostPortFromString(const std::string& proxy, std::string& host, std::string& port) {
  host.clear();
  port.clear();
  const std::vector<std::string> parts = SplitProxyString(proxy);
  if (parts.empty()) return false;
  host = parts[0];
  // The port is taken only from exactly two parts; host alone or three parts such as a:b:c leave
  // it empty, while host still takes the first part.
  if (parts.size() == 2) port = parts[1];
  return true;
}

bool ReadSystemProxy(std::string& host, std::string& port) {
  host.clear();
  port.clear();
  std::string proxy;
  if (!ReadIEProxyString(proxy)) return false;
  return ProxyHostPortFromString(proxy, host, port);
}

void DeleteFileIfExists(const std::string& path) {
  unsigned long code = 0;
  if (FileExists(path)) TryDeleteFile(path, code);
}

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64EncodeString(const std::string& text) {
  std::string out;
  out.reserve((text.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Each full group of three bytes becomes four characters: "Man" is 0x4D616E, whose 6-bit groups
  // 19, 22, 5, 46 give "TWFu".
  for (; i + 2 < text.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16 | static_cast<unsigned char>(text[i + 1]) << 8 |
                       static_cast<unsigned char>(text[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One or two leftover bytes are padded with "=" to four characters: "Ma" gives "TWE=".
  if (i + 1 == text.size()) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == text.size()) {
    const unsigned v = static_cast<unsigned char>(text[i]) << 16 | static_cast<unsigned char>(text[i + 1]) << 8;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

std::string Base64DecodeString(const std::string& text) {
  std::string out;
  unsigned accumulator = 0;
  int bits = 0;
  for (const char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+')
      value = 62;
    else if (c == '/')
      value = 63;
    else if (c == '=')
      break;  // padding ends the data
    else
      continue;  // outside the alphabet: skipped
    // The accumulator is never trimmed. Unsigned wrap-around only drops bits already emitted,
    // since each byte is taken from the 8 bits just above the leftover ones.
    accumulator = (accumulator << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((accumulator >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace kiv
