// kivpack: builds a launcher package, or shows the configuration inside one.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "packagewriter.h"
#include "platform/commandline.h"
#include "platform/exception.h"
#include "platform/dllsearch.h"
#include "platform/uilanguages.h"

namespace {

const char kHelpEnglish[] = R"(Usage:
  kivpack --launcher LAUNCHER.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png]
          [--messages LANGUAGE.txt]... --output PACKAGE.exe
  kivpack --show PACKAGE.exe
  kivpack --template
  kivpack --help

Without --show, writes to PACKAGE.exe the launcher executable followed by a
ZIP archive (Deflate, offsets counted from the start of the ZIP archive) with
icon.png, splash.png, welcome.png (those given), launcher.conf and each
--messages catalogue. Before writing, it reads launcher.conf with the
launcher's own rules and refuses:
  - a file that starts with a BOM (byte-order mark);
  - a known key hidden by spaces around "=" (ProgramName = X);
  - UniqueInstance that is not true, false or a number;
  - CheckUpdateProgramExitCode that is not a 32-bit integer;
  - a missing ProgramName, BaseURL, LauncherExecutablePath or AppExecutablePath;
decodes each PNG picture, and refuses a catalogue that lacks a message, has a
message the launcher does not know, or whose placeholders (%s, %d and their
order) differ from the Portuguese text's, naming each. A catalogue's file name
is its language (fr.txt, pt-PT.txt). After writing, it reads the package back
with the launcher's reader. Writing goes through a temporary file beside the
destination: a failure leaves no half-written package.

With --show, writes the launcher.conf inside PACKAGE.exe to standard output.
With --template, writes the English catalogue, the template of a new one.

Exit status: 0 success, 1 error, 2 incorrect usage.
)";

const char kHelpPortuguese[] = R"(Uso:
  kivpack --launcher LANCADOR.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png]
          [--messages IDIOMA.txt]... --output PACOTE.exe
  kivpack --show PACOTE.exe
  kivpack --template
  kivpack --help

Sem --show, grava em PACOTE.exe o executável do lançador seguido de um arquivo
ZIP (Deflate, deslocamentos contados a partir do início do arquivo ZIP) com
icon.png, splash.png, welcome.png (os que forem dados), launcher.conf e cada
catálogo de --messages.
Antes de gravar, lê o launcher.conf com as regras do próprio lançador e recusa:
  - um arquivo com BOM (marca de ordem de bytes) no início;
  - uma chave conhecida escondida por espaços em volta de "=" (ProgramName = X);
  - UniqueInstance que não seja true, false ou um número;
  - CheckUpdateProgramExitCode que não seja um inteiro de 32 bits;
  - falta de ProgramName, BaseURL, LauncherExecutablePath ou AppExecutablePath;
decodifica cada imagem PNG e recusa um catálogo ao qual falte uma mensagem,
que tenha uma mensagem que o lançador não conhece ou cujos marcadores (%s, %d
e sua ordem) difiram dos do texto em português, nomeando cada um. O nome do
arquivo de um catálogo é o seu idioma (fr.txt, pt-PT.txt). Depois de gravar, lê o pacote de volta com o
leitor do lançador. A gravação passa por um arquivo temporário ao lado do
destino: uma falha não deixa pacote pela metade.

Com --show, escreve na saída padrão o launcher.conf contido em PACOTE.exe.
Com --template, escreve o catálogo em inglês, o modelo de um novo.

Estado de saída: 0 sucesso, 1 erro, 2 uso incorreto.
)";

// The help follows the locale (LANG): Portuguese for Portuguese, English,
// the README's language, otherwise.
const char* Help() {
  const std::vector<std::string> languages = kiv::UserUILanguages();
  return !languages.empty() && kiv::PrimaryLanguage(languages[0]) == "pt" ? kHelpPortuguese : kHelpEnglish;
}

int Usage(const std::string& problem) {
  std::cerr << "kivpack: " << problem << "\n(kivpack --help mostra o uso)\n";
  return 2;
}

int Run(const std::vector<std::string>& args) {
  kiv::TPackageSources sources;
  std::string output;
  std::string show;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::cout << Help();
      return 0;
    }
    if (arg == "--template") {
      std::cout << kiv::CatalogueFileText(*kiv::BuiltInCatalogue("en"));
      return 0;
    }
    if (arg == "--messages") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return Usage("falta o valor de " + arg);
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
      return Usage("opção desconhecida: " + arg);
    if (i + 1 >= args.size() || args[i + 1].empty()) return Usage("falta o valor de " + arg);
    *target = args[++i];
  }
  try {
    if (!show.empty()) {
      if (!output.empty() || !sources.Launcher.empty() || !sources.Config.empty())
        return Usage("--show não se combina com as opções de gravação");
      const std::string config = kiv::EmbeddedConfig(show);
      std::cout.write(config.data(), static_cast<std::streamsize>(config.size()));
      std::cout.flush();
      return 0;
    }
    if (sources.Launcher.empty()) return Usage("falta --launcher");
    if (sources.Config.empty()) return Usage("falta --config");
    if (output.empty()) return Usage("falta --output");
    kiv::WritePackage(sources, output);
    std::cerr << "kivpack: pacote gravado em " << output << "\n";
    return 0;
  } catch (const kiv::EPackageError& e) {
    std::cerr << "kivpack: " << e.Message() << "\n";
  } catch (const kiv::Exception& e) {
    std::cerr << "kivpack: " << e.ClassName() << " " << e.Message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "kivpack: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  kiv::RestrictDllSearchToSystem();  // before the first call into a delay-loaded DLL
  kiv::SetBinaryStandardOutput();     // --show writes the bytes unchanged
  return Run(kiv::ProgramArguments(argc, argv));
}
