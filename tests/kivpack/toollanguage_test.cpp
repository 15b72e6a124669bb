// The publisher tools speak the locale's language (LC_ALL, LC_MESSAGES, then
// LANG), English when it names none they have: the tools are run as a
// publisher runs them, each with its own environment.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/childprocess.h"
#include "platform/filewalk.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

struct TRun {
  std::int32_t Exit = -1;
  std::string Output;  // standard output and standard error as they came
};

// `tool` run with `arguments` and only the locale variables of `locale`
// ("LANG=es_MX.UTF-8"...): the test's own are dropped first.
TRun RunTool(const std::string& tool, const std::vector<std::string>& locale,
             const std::vector<std::string>& arguments) {
  const std::string path = JoinPath(testsupport::Env("KIV_BINARY_DIR"), "tools/" + tool + "/" + tool);
  std::vector<std::string> command = {"-u", "LC_ALL", "-u", "LC_MESSAGES", "-u", "LANG", "-u", "LANGUAGE"};
  command.insert(command.end(), locale.begin(), locale.end());
  command.push_back(path);
  command.insert(command.end(), arguments.begin(), arguments.end());
  TRun run;
  auto child = TChildProcess::Start("/usr/bin/env", command, TChildOutput::Pipes);
  child->DrainOutput([&](const char* data, std::size_t size) { run.Output.append(data, size); });
  run.Exit = child->Wait();
  return run;
}

struct TLocaleCase {
  std::vector<std::string> Locale;
  const char* Language;  // "en", "pt" or "es"
};

const TLocaleCase kLocales[] = {
    {{}, "en"},
    {{"LANG=C.UTF-8"}, "en"},
    {{"LANG=en_US.UTF-8"}, "en"},
    {{"LANG=de_DE.UTF-8"}, "en"},  // no texts in German: the README's English
    {{"LANG=pt_BR.UTF-8"}, "pt"},
    {{"LANG=pt_PT.UTF-8"}, "pt"},
    {{"LANG=es_MX.UTF-8"}, "es"},
    {{"LANG=es"}, "es"},
    {{"LANG=pt_BR.UTF-8", "LC_ALL=es_AR.UTF-8"}, "es"},       // LC_ALL comes first
    {{"LANG=en_US.UTF-8", "LC_MESSAGES=pt_BR.UTF-8"}, "pt"},  // then LC_MESSAGES
    {{"LANG=es_ES.UTF-8", "LC_ALL=C"}, "en"},                 // "C" wins and names no language
};

std::string Shown(const TLocaleCase& c) {
  std::string shown;
  for (const std::string& each : c.Locale) shown += each + " ";
  return shown.empty() ? "(no locale)" : shown;
}

// What each tool says in each language: the first words of its help, an
// unknown option, and what a third call (`Third`, ending with `ThirdExit`)
// prints: for kivpack a file it cannot open, a text of the layers below the
// tools, which follows the same choice.
struct TExpected {
  const char* Help;
  const char* Unknown;
  const char* Third;
};

struct TToolCase {
  const char* Tool;
  std::vector<std::string> Third;
  std::int32_t ThirdExit;
  std::map<std::string, TExpected> Expected;
};

TEST(ToolLanguage, TheToolsFollowTheLocale) {
  const std::string missing = JoinPath(testsupport::Env("KIV_BINARY_DIR"), "no-such-package.exe");
  const TToolCase tools[] = {
      {"kivpack",
       {"--show", missing},
       1,
       {{"en",
         {"Usage:\n  kivpack --launcher LAUNCHER.exe",
          "kivpack: unknown option: --bogus\n(kivpack --help shows the usage)", "Cannot open the file"}},
        {"pt",
         {"Uso:\n  kivpack --launcher LANCADOR.exe",
          "kivpack: opção desconhecida: --bogus\n(kivpack --help mostra o uso)", "Não foi possível abrir o arquivo"}},
        {"es",
         {"Uso:\n  kivpack --launcher LAUNCHER.exe",
          "kivpack: opción desconocida: --bogus\n(kivpack --help muestra el uso)", "No se puede abrir el archivo"}}}},
      {"kivpublish",
       {"-q"},
       2,
       {{"en",
         {"Usage: kivpublish [options] RELEASE_FOLDER",
          "kivpublish: unknown option \"--bogus\"\nUse kivpublish --help for help.",
          "kivpublish: missing the release folder"}},
        {"pt",
         {"Uso: kivpublish [opções] PASTA_DA_VERSAO",
          "kivpublish: opção desconhecida \"--bogus\"\nUse kivpublish --help para ajuda.",
          "kivpublish: falta a pasta da versão"}},
        {"es",
         {"Uso: kivpublish [opciones] CARPETA_DE_VERSION",
          "kivpublish: opción desconocida \"--bogus\"\nUse kivpublish --help para obtener ayuda.",
          "kivpublish: falta la carpeta de la versión"}}}},
  };
  for (const TToolCase& tool : tools) {
    for (const TLocaleCase& c : kLocales) {
      SCOPED_TRACE(std::string(tool.Tool) + " " + Shown(c));
      const TExpected& e = tool.Expected.at(c.Language);
      TRun run = RunTool(tool.Tool, c.Locale, {"--help"});
      EXPECT_EQ(run.Exit, 0);
      EXPECT_TRUE(run.Output.starts_with(e.Help)) << run.Output.substr(0, 80);
      run = RunTool(tool.Tool, c.Locale, {"--bogus"});
      EXPECT_EQ(run.Exit, 2);
      EXPECT_NE(run.Output.find(e.Unknown), std::string::npos) << run.Output;
      run = RunTool(tool.Tool, c.Locale, tool.Third);
      EXPECT_EQ(run.Exit, tool.ThirdExit);
      EXPECT_NE(run.Output.find(e.Third), std::string::npos) << run.Output;
    }
  }
}

// The errors raised inside the tools' libraries (a package's configuration
// refused, a release folder that is not there) follow the same choice; the
// Portuguese ones stay as they were.
TEST(ToolLanguage, TheLibrariesErrorsFollowTheLocale) {
  testsupport::TTempFolder folder("toollibraries");
  const std::string launcher = JoinPath(folder.Utf8(), "launcher.exe");
  const std::string config = JoinPath(folder.Utf8(), "launcher.conf");
  const std::string missing = JoinPath(folder.Utf8(), "no-release");
  testsupport::WriteFile(launcher, std::string(3000, 'L'));
  testsupport::WriteFile(config, "ProgramName=P\nLauncherExecutablePath=l\nAppExecutablePath=a\n");
  const std::vector<std::string> pack = {"--launcher", launcher,   "--config",
                                         config,       "--output", JoinPath(folder.Utf8(), "package.exe")};
  const struct {
    const char* Tool;
    std::vector<std::string> Arguments;
    const char* Locale;
    std::string Expected;
  } cases[] = {
      {"kivpack", pack, "LANG=en_US.UTF-8", "kivpack: launcher.conf: the key BaseURL is missing (or empty)"},
      {"kivpack", pack, "LANG=es_MX.UTF-8", "kivpack: launcher.conf: falta la clave BaseURL (o está vacía)"},
      {"kivpack", pack, "LANG=pt_BR.UTF-8", "kivpack: launcher.conf: falta a chave BaseURL (ou está vazia)"},
      {"kivpublish", {missing}, "LANG=en_US.UTF-8", "Release folder not found: \"" + missing + "\""},
      {"kivpublish", {missing}, "LANG=es_MX.UTF-8", "No se encontró la carpeta de la versión: \"" + missing + "\""},
      {"kivpublish", {missing}, "LANG=pt_BR.UTF-8", "Pasta da versão não encontrada: \"" + missing + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Tool) + " " + c.Locale);
    const TRun run = RunTool(c.Tool, {c.Locale}, c.Arguments);
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Output.find(c.Expected), std::string::npos) << run.Output;
  }
}

}  // namespace
}  // namespace kiv
