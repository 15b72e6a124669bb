// kivpublish: prepares a client release folder for the launcher's update server.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/resources.h"
#include "listsigner.h"
#include "platform/commandline.h"
#include "platform/dllsearch.h"
#include "platform/messagetext.h"
#include "platform/passwordprompt.h"
#include "publisher.h"
#include "tooltexts.h"

namespace {

// The tools' texts in the locale's language, chosen once at the start.
const kiv::TToolTexts* texts = &kiv::EnglishToolTexts();

// Prints the message and the help hint. Returns 2 for bad use, apart from the 1 of a failed run.
int Usage(const std::string& message) {
  std::cerr << "kivpublish: " << message << "\n" << texts->tkivpublishseehelp << "\n";
  return 2;
}

// Splits on commas and drops empty parts: "a,,b," gives {"a", "b"}, and "" gives nothing.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

constexpr char kPasswordVariable[] = "KIVPUBLISH_KEY_PASSWORD";

// The key's password: the environment variable, else the console; never an argument.
std::string KeyPassword(const std::string& prompt) {
  // A variable that is set but empty still counts and yields an empty password.
  if (const char* value = std::getenv(kPasswordVariable)) return value;
  std::optional<std::string> typed = kiv::ReadPasswordFromConsole(prompt);
  // With no console to read from, the error names the variable to set instead.
  if (!typed) throw kiv::ESigningError(kiv::FormatStr(texts->tkivpublishpasswordneeded, kPasswordVariable));
  return *typed;
}

// "ci.key" gives "ci.pub" and "ci" gives "ci.pub", while ".key" alone gives ".key.pub".
int KeyGen(const std::string& secretPath) {
  std::string publicPath = secretPath;
  if (publicPath.size() > 4 && publicPath.compare(publicPath.size() - 4, 4, ".key") == 0)
    publicPath.resize(publicPath.size() - 4);
  publicPath += ".pub";
  try {
    std::string password;
    // A password from the environment is taken once. One typed at the console is asked twice and
    // must match. An empty password makes an unencrypted key.
    if (std::getenv(kPasswordVariable) != nullptr) {
      password = std::getenv(kPasswordVariable);
    } else {
      password = KeyPassword(texts->tkivpublishnewkeypassword);
      if (KeyPassword(texts->tkivpublishrepeatpassword) != password)
        throw kiv::ESigningError(texts->tkivpublishpasswordsdiffer);
    }
    const std::string line = kiv::GenerateMinisignKeyPair(secretPath, publicPath, password);
    std::cerr << "kivpublish: "
              << kiv::Formatted(texts->tkivpublishkeypair,
                                {password.empty() ? texts->tkivpublishunencrypted : "", secretPath, publicPath})
              << "\n";
    // Only this configuration line goes to stdout, so it can be captured apart from the messages
    // on stderr.
    std::cout << "UpdatePublicKey=" << line << "\n";
    return 0;
  } catch (const kiv::Exception& error) {
    std::cerr << "kivpublish: " << error.ClassName() << " " << error.Message() << "\n";
  }
  return 1;
}

}  // namespace

int Run(std::vector<std::string> arguments) {
  kiv::TPublishOptions options;
  bool quiet = false;
  std::string keygen;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Accepts "--name=value" or "--name value". The inline form returns a pointer to a static
    // string that the next call overwrites. The separate form moves i past the value it consumes.
    // The result is nullptr when neither form applies, such as a bare option at the end.
    auto value = [&](const std::string& name) -> const std::string* {
      if (argument.rfind(name + "=", 0) == 0) {
        static std::string inlineValue;
        inlineValue = argument.substr(name.size() + 1);
        return &inlineValue;
      }
      if (argument == name && i + 1 < arguments.size()) return &arguments[++i];
      return nullptr;
    };
    if (argument == "-h" || argument == "--help") {
      std::cout << texts->tkivpublishhelp;
      return 0;
    } else if (argument == "-q" || argument == "--quiet") {
      quiet = true;
    } else if (argument.rfind("--archive", 0) == 0) {
      const std::string* archiveArg = value("--archive");
      if (archiveArg == nullptr) return Usage(texts->tkivpublisharchiveneeds);
      const std::size_t equals = archiveArg->find('=');
      if (equals == std::string::npos || equals == 0)
        return Usage(std::string(texts->tkivpublisharchiveneeds) + ": \"" + *archiveArg + "\"");
      options.Archives.push_back(
          kiv::TArchiveSpec{archiveArg->substr(0, equals), SplitCommas(archiveArg->substr(equals + 1))});
    } else if (argument == "--precompress") {
      options.Precompress = true;
    } else if (argument == "--link" || argument.rfind("--link=", 0) == 0) {
      const std::string* link = value("--link");
      if (link == nullptr || link->empty()) return Usage(texts->tkivpublishlinkneeds);
      options.LiveLink = *link;
    } else if (argument == "--delta-from" || argument.rfind("--delta-from=", 0) == 0) {
      const std::string* folder = value("--delta-from");
      if (folder == nullptr || folder->empty()) return Usage(texts->tkivpublishdeltaneeds);
      options.DeltaFrom.push_back(*folder);
    } else if (argument == "--reproducible-jars") {
      options.ReproducibleJars = true;
    } else if (argument == "--launcher" || argument.rfind("--launcher=", 0) == 0) {
      const std::string* package = value("--launcher");
      if (package == nullptr || package->empty()) return Usage(texts->tkivpublishlauncherneeds);
      options.LauncherPackage = *package;
    } else if (argument.rfind("--launcher-version", 0) == 0) {
      const std::string* version = value("--launcher-version");
      if (version == nullptr) return Usage(texts->tkivpublishversionneeds);
      options.LauncherVersion = *version;
    } else if (argument.rfind("--sign", 0) == 0) {
      const std::string* key = value("--sign");
      if (key == nullptr || key->empty()) return Usage(texts->tkivpublishsignneeds);
      options.SignKeyPath = *key;
    } else if (argument.rfind("--release", 0) == 0) {
      // At most 19 digits keeps the value below 2^64, so stoull cannot overflow: "42" gives 42.
      const std::string* release = value("--release");
      if (release == nullptr || release->empty() || release->size() > 19 ||
          release->find_first_not_of("0123456789") != std::string::npos)
        return Usage(texts->tkivpublishreleaseneeds);
      options.Release = std::stoull(*release);
    } else if (argument.rfind("--keygen", 0) == 0) {
      const std::string* key = value("--keygen");
      if (key == nullptr || key->empty()) return Usage(texts->tkivpublishkeygenneeds);
      keygen = *key;
    } else if (!argument.empty() && argument[0] == '-') {
      return Usage(kiv::FormatStr(texts->tkivpublishunknownoption, argument));
    } else if (options.ReleaseDir.empty()) {
      options.ReleaseDir = argument;
    } else {
      return Usage(texts->tkivpublishtwofolders);
    }
  }
  // Key generation runs alone. It refuses a release folder or --sign, and the other options are
  // ignored.
  if (!keygen.empty()) {
    if (!options.ReleaseDir.empty() || !options.SignKeyPath.empty()) return Usage(texts->tkivpublishkeygenalone);
    return KeyGen(keygen);
  }
  if (options.ReleaseDir.empty()) return Usage(texts->tkivpublishnofolder);
  // A release number without a signing key is refused.
  if (options.Release && options.SignKeyPath.empty()) return Usage(texts->tkivpublishreleaseneedssign);
  // The password is passed on as a callback rather than read here, so the prompt comes only when a
  // reader asks for it.
  options.SignKeyPassword = [] { return KeyPassword(texts->tkivpublishkeypassword); };
  // In quiet mode OnProgress stays empty.
  if (!quiet) options.OnProgress = [](const std::string& line) { std::cerr << line << "\n"; };
  try {
    kiv::Publish(options);
    return 0;
  } catch (const kiv::Exception& error) {
    std::cerr << "kivpublish: " << error.ClassName() << " " << error.Message() << "\n";
  } catch (const std::exception& error) {
    std::cerr << "kivpublish: " << error.what() << "\n";
  }
  return 1;
}

int main(int argc, char** argv) {
  kiv::RestrictDllSearchToSystem();  // before the first call into a delay-loaded DLL
  // The language is chosen before parsing, so even usage errors use the locale's texts.
  texts = &kiv::UseToolLanguage();
  return Run(kiv::ProgramArguments(argc, argv));
}
