// kivpack: builds a launcher package, or shows the configuration inside one.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "packagewriter.h"
#include "platform/commandline.h"
#include "platform/exception.h"
#include "platform/dllsearch.h"

namespace {

const char kHelp[] = R"(Uso:
  kivpack --launcher LANCADOR.exe --config launcher.conf [--icon icon.png]
          [--splash splash.png] [--welcome welcome.png] --output PACOTE.exe
  kivpack --show PACOTE.exe
  kivpack --help

Sem --show, grava em PACOTE.exe o executável do lançador seguido de um arquivo
ZIP (Deflate, deslocamentos contados a partir do início do arquivo ZIP) com
icon.png, splash.png, welcome.png (os que forem dados) e launcher.conf.
Antes de gravar, lê o launcher.conf com as regras do próprio lançador e recusa:
  - um arquivo com BOM (marca de ordem de bytes) no início;
  - uma chave conhecida escondida por espaços em volta de "=" (ProgramName = X);
  - UniqueInstance que não seja true, false ou um número;
  - CheckUpdateProgramExitCode que não seja um inteiro de 32 bits;
  - falta de ProgramName, BaseURL, LauncherExecutablePath ou AppExecutablePath;
e decodifica cada imagem PNG. Depois de gravar, lê o pacote de volta com o
leitor do lançador. A gravação passa por um arquivo temporário ao lado do
destino: uma falha não deixa pacote pela metade.

Com --show, escreve na saída padrão o launcher.conf contido em PACOTE.exe.

Estado de saída: 0 sucesso, 1 erro, 2 uso incorreto.
)";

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
      std::cout << kHelp;
      return 0;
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
