/*
 * Splits the arguments line into tokens, where blanks end a token and each double quote toggles a
 * quoted run, then matches option names without regard to letter case and fills TSetupOptions,
 * keeping mostly the first error met. A "/D" option ends the scan and takes the rest of the line.
 * Once the finish-removal switch is met, every later token is collected and the result is rebuilt
 * from those tokens alone. After the scan the mode is chosen with help first, then version,
 * uninstall and silent, and options that need /S are refused without it.
 */
#include "install/setupoptions.h"

#include <vector>

#include "core/resources.h"
#include "platform/asciicase.h"

namespace kiv {
namespace {

// Only space and tab separate tokens; CR and LF are trimmed only from a "/D=" folder.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One token: up to the next blank outside double quotes; the quotes are removed.
std::string NextToken(const std::string& line, size_t& at) {
  std::string token;
  bool quoted = false;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && IsBlank(c)) break;
    token += c;
  }
  return token;
}

// Empty text fails, so a missing proxy port is refused.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

TSetupOptions ParseSetupOptions(const std::string& argumentsLine) {
  TSetupOptions options;
  bool silent = false;
  bool uninstall = false;
  bool help = false;
  bool version = false;
  bool hasSetupOption = false;
  bool hasScopeOption = false;
  std::vector<std::string> finish;
  size_t at = 0;
  while (true) {
    while (at < argumentsLine.size() && IsBlank(argumentsLine[at])) ++at;
    if (at >= argumentsLine.size()) break;
    // Checked on the raw text before tokenizing, so quotes and blanks inside the folder stay
    // literal; only trailing blanks, CR and LF and one outer pair of quotes are removed, e.g.
    // /D="C:\a b" gives C:\a b.
    if (AsciiUpper(argumentsLine.substr(at, 3)) == "/D=") {
      std::string folder = argumentsLine.substr(at + 3);
      while (!folder.empty() && (IsBlank(folder.back()) || folder.back() == '\r' || folder.back() == '\n'))
        folder.pop_back();
      if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
        folder = folder.substr(1, folder.size() - 2);
      options.InstallDir = folder;
      hasSetupOption = true;
      break;
    }
    const std::string token = NextToken(argumentsLine, at);
    // After the finish switch, every token is an argument, even one that looks like an option.
    if (!finish.empty()) {
      finish.push_back(token);
      continue;
    }
    // Split at the first '=', so a value may hold further ones: /PROXYPASS=a=b gives "a=b".
    const std::string name = AsciiUpper(token.substr(0, token.find('=')));
    const std::string value = token.find('=') == std::string::npos ? "" : token.substr(token.find('=') + 1);
    if (name == "/D") {
      // The whole option in quotes ("/D=C:\a b", as programs that quote each
      // argument pass it): the value, then whatever follows, is the folder.
      std::string rest = argumentsLine.substr(at);
      while (!rest.empty() && IsBlank(rest.back())) rest.pop_back();
      // Example: "/D=C:\a" b yields the token value C:\a and the rest " b", so the folder is C:\a
      // b.
      options.InstallDir = rest.find_first_not_of(" \t") == std::string::npos ? value : value + rest;
      hasSetupOption = true;
      break;
    } else if (name == "/S") {
      silent = true;
    } else if (name == "/?" || name == "-?" || name == "/H" || name == "/HELP" || name == "--HELP") {
      help = true;
    } else if (name == "/VERSION") {
      version = true;
    } else if (name == "/UNINSTALL") {
      uninstall = true;
    } else if (name == "/ALLUSERS" || name == "/CURRENTUSER") {
      const TInstallScope scope = name == "/ALLUSERS" ? TInstallScope::Machine : TInstallScope::User;
      // The last scope option sets Scope; a conflict is reported once.
      if (hasScopeOption && options.Scope != scope && options.Error.empty()) options.Error = ssetupscopeconflict;
      options.Scope = scope;
      hasScopeOption = true;
    } else if (name == "/NODESKTOP") {
      options.NoDesktop = true;
      hasSetupOption = true;
    } else if (name == "/LOG" && !value.empty()) {
      options.LogFile = value;
      hasSetupOption = true;
    } else if (name == "/PROXY" && !value.empty()) {
      // The last colon splits, e.g. "proxy:8080" gives host proxy and port 8080; the length check
      // before stoul keeps it from overflowing, and ports 0 or above 65535 are refused.
      const size_t colon = value.rfind(':');
      options.Proxy.Host = colon == std::string::npos ? value : value.substr(0, colon);
      options.Proxy.Port = colon == std::string::npos ? "" : value.substr(colon + 1);
      if (options.Proxy.Host.empty() || !AllDigits(options.Proxy.Port) || options.Proxy.Port.size() > 5 ||
          std::stoul(options.Proxy.Port) == 0 || std::stoul(options.Proxy.Port) > 65535)
        options.Error = ssetupinvalidproxy + value;
      hasSetupOption = true;
    } else if (name == "/PROXYUSER") {
      options.Proxy.User = value;
      hasSetupOption = true;
    } else if (name == "/PROXYPASS") {
      options.Proxy.Password = value;
      hasSetupOption = true;
    } else if (AsciiUpper(token) == AsciiUpper(kFinishRemovalSwitch)) {
      finish.push_back(token);
    } else if (options.Error.empty()) {
      // Only the name: the value may be a password.
      options.Error = ssetupunknownoption + token.substr(0, token.find('='));
    }
  }
  if (!finish.empty()) {
    // Every other option is dropped: exactly the switch, a process id of at most ten digits, a
    // file and a folder, where "-" stands for no folder.
    options = TSetupOptions();
    options.Mode = TSetupMode::FinishRemoval;
    if (finish.size() != 4 || !AllDigits(finish[1]) || finish[1].size() > 10) {
      options.Error = ssetupinvalidinternaloption;
      return options;
    }
    options.ProcessId = static_cast<std::uint32_t>(std::stoull(finish[1]));
    options.RemoveFile = finish[2];
    options.RemoveFolder = finish[3] == "-" ? "" : finish[3];
    return options;
  }
  if (help) {
    options.Mode = TSetupMode::Help;
  } else if (version) {
    options.Mode = TSetupMode::Version;
  } else if (uninstall) {
    options.Mode = TSetupMode::Uninstall;
    options.Quiet = silent;
    // With /uninstall only /S and the scope options are allowed.
    if (hasSetupOption && options.Error.empty()) options.Error = ssetupuninstallonlysilent;
  } else if (silent) {
    options.Mode = TSetupMode::Silent;
    options.Quiet = true;
    if (options.Error.empty() && (!options.Proxy.User.empty() || !options.Proxy.Password.empty()) &&
        options.Proxy.Host.empty())
      options.Error = ssetupproxyuserneedsproxy;
  } else if ((hasSetupOption || hasScopeOption) && options.Error.empty()) {
    options.Error = ssetupoptionsneedsilent;
  }
  return options;
}

}  // namespace kiv
