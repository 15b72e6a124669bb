// kivpack: builds a launcher package, or shows the configuration inside one.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/resources.h"
#include "packagewriter.h"
#include "platform/commandline.h"
#include "platform/dllsearch.h"
#include "platform/exception.h"
#include "tooltexts.h"

namespace {

// The tools' texts in the locale's language, chosen once at the start.
const kiv::TToolTexts* texts = &kiv::EnglishToolTexts();

// Prints the problem and the help hint on stderr and returns exit code 2. This keeps usage errors
// apart from the 1 that Run returns when packing or reading fails.
int Usage(const std::string& problem) {
  std::cerr << "kivpack: " << problem << "\n" << texts->tkivpackseehelp << "\n";
  return 2;
}

// Reads options left to right. Help and --template answer at once and return 0, and --messages may
// repeat. Every other option takes one value, and a later occurrence replaces an earlier one.
int Run(const std::vector<std::string>& args) {
  kiv::TPackageSources sources;
  std::string output;
  std::string show;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << texts->tkivpackhelp;
      return 0;
    }
    if (arg == "--template") {
      std::cout << kiv::CatalogueFileText(*kiv::BuiltInCatalogue("en"));
      return 0;
    }
    if (arg == "--messages") {
      // A value is missing at the end of the arguments or when it is empty, so --config "" is
      // refused like a missing one.
      if (i + 1 >= args.size() || args[i + 1].empty()) return Usage(kiv::FormatStr(texts->tkivpackmissingvalue, arg));
      sources.Messages.push_back(args[++i]);
      continue;
    }
    std::string* target = nullptr;
    if (arg == "--launcher")
      target = &sources.Launcher;
    else if (arg == "--config")
      target = &sources.Config;
    else if (arg == "--icon")
      target = &sources.Icon;
    else if (arg == "--splash")
      target = &sources.Splash;
    else if (arg == "--welcome")
      target = &sources.Welcome;
    else if (arg == "--output" || arg == "-o")
      target = &output;
    else if (arg == "--show")
      target = &show;
    else
      return Usage(kiv::FormatStr(texts->tkivpackunknownoption, arg));
    if (i + 1 >= args.size() || args[i + 1].empty()) return Usage(kiv::FormatStr(texts->tkivpackmissingvalue, arg));
    *target = args[++i];
  }
  try {
    if (!show.empty()) {
      // --show reads an existing package, so an output, launcher or config given with it is
      // refused.
      if (!output.empty() || !sources.Launcher.empty() || !sources.Config.empty())
        return Usage(texts->tkivpackshowalone);
      const std::string config = kiv::EmbeddedConfig(show);
      std::cout.write(config.data(), static_cast<std::streamsize>(config.size()));
      std::cout.flush();
      return 0;
    }
    if (sources.Launcher.empty()) return Usage(kiv::FormatStr(texts->tkivpackmissingoption, "--launcher"));
    if (sources.Config.empty()) return Usage(kiv::FormatStr(texts->tkivpackmissingoption, "--config"));
    if (output.empty()) return Usage(kiv::FormatStr(texts->tkivpackmissingoption, "--output"));
    kiv::WritePackage(sources, output);
    std::cerr << "kivpack: " << kiv::FormatStr(texts->tkivpackwritten, output) << "\n";
    return 0;
  } catch (const kiv::EPackageError& e) {
    std::cerr << "kivpack: " << e.Message() << "\n";
  } catch (const kiv::Exception& e) {
    std::cerr << "kivpack: " << e.ClassName() << " " << e.Message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "kivpack: " << e.what() << "\n";
  }
  // Every caught failure ends here with exit code 1.
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kiv::RestrictDllSearchToSystem();  // before the first call into a delay-loaded DLL
  kiv::SetBinaryStandardOutput();    // --show writes the bytes unchanged
  // Chosen before Run, so every usage and result message uses the locale's language.
  texts = &kiv::UseToolLanguage();
  return Run(kiv::ProgramArguments(argc, argv));
}
