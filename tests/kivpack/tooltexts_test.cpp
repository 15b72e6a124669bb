// The publisher tools' texts: every language has every text with the
// Portuguese one's placeholders, and the errors the tools' libraries raise
// read in the language chosen for the process.
#include "tooltexts.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "packagewriter.h"

namespace kiv {
namespace {

// Formatted fills the "%s" one by one: a text that dropped, added or
// reordered one would put a key where a line number belongs.
TEST(ToolTexts, EveryLanguageHasEveryTextWithItsPlaceholders) {
  const auto portuguese = ToolTextList(PortugueseToolTexts());
  const struct {
    const char* Language;
    const TToolTexts& Texts;
  } tables[] = {{"pt", PortugueseToolTexts()}, {"en", EnglishToolTexts()}, {"es", SpanishToolTexts()}};
  for (const auto& table : tables) {
    const auto list = ToolTextList(table.Texts);
    ASSERT_EQ(list.size(), portuguese.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(std::string(table.Language) + " " + list[i].first);
      ASSERT_NE(list[i].second, nullptr);
      EXPECT_NE(std::string(list[i].second), "");
      EXPECT_EQ(Placeholders(list[i].second), Placeholders(portuguese[i].second));
    }
  }
}

class ToolMessages : public ::testing::Test {
 protected:
  void TearDown() override { UseCatalogue(*BuiltInCatalogue("pt")); }
};

// A library below the tools raises a tool message; it reads in the language
// the tool chose (here chosen as UseToolLanguage does), and in Portuguese for
// a log, whatever the choice.
TEST_F(ToolMessages, ALibrarysErrorReadsTheToolsLanguage) {
  const std::string noBaseUrl = "ProgramName=P\nLauncherExecutablePath=l\nAppExecutablePath=a\n";
  const std::string portuguese = "launcher.conf: falta a chave BaseURL (ou está vazia)";
  const struct {
    const char* Language;
    const char* Expected;
  } cases[] = {
      {"pt", "launcher.conf: falta a chave BaseURL (ou está vazia)"},
      {"en", "launcher.conf: the key BaseURL is missing (or empty)"},
      {"es", "launcher.conf: falta la clave BaseURL (o está vacía)"},
  };
  for (const auto& c : cases) {
    UseCatalogue(*BuiltInCatalogue(c.Language));
    const TMessage problem = CheckLauncherConf(noBaseUrl);
    EXPECT_EQ(problem.Text(), c.Expected) << c.Language;
    EXPECT_EQ(problem.LogText(), portuguese) << c.Language;
    // Raised, it is made in the language of the moment.
    const EPackageError error(problem);
    EXPECT_EQ(error.Message(), c.Expected) << c.Language;
  }
}

// A launcher error the library passes on (here the launcher's own reading of
// a key) keeps the launcher's words, in the same language as the tool's.
TEST_F(ToolMessages, ALauncherErrorPassedOnReadsTheSameLanguage) {
  const std::string badScope =
      "ProgramName=P\nBaseURL=u\nLauncherExecutablePath=l\nAppExecutablePath=a\n"
      "InstallScope=todos\n";
  const struct {
    const char* Language;
    const char* Ending;
  } cases[] = {
      {"pt", "InstallScope: \"todos\" não é machine, user nem ask"},
      {"en", "InstallScope: \"todos\" is not machine, user or ask"},
      {"es", "InstallScope: \"todos\" no es machine, user ni ask"},
  };
  for (const auto& c : cases) {
    UseCatalogue(*BuiltInCatalogue(c.Language));
    const std::string text = CheckLauncherConf(badScope).Text();
    EXPECT_TRUE(text.starts_with("launcher.conf: ")) << text;
    EXPECT_TRUE(text.ends_with(c.Ending)) << c.Language << ": " << text;
  }
}

}  // namespace
}  // namespace kiv
