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
// a log, whatever the choice. A launcher error the library passes on (its
// own reading of a key) keeps the launcher's words in the same language.
TEST_F(ToolMessages, ALibrarysErrorsReadTheToolsLanguage) {
  const std::string keys = "ProgramName=P\nLauncherExecutablePath=l\nAppExecutablePath=a\n";
  const std::string portuguese = "launcher.conf: falta a chave BaseURL (ou está vazia)";
  const struct {
    const char* Language;
    const char* Missing;   // the tools' own words
    const char* PassedOn;  // the launcher's, at the end of the tools' line
  } cases[] = {
      {"pt", "launcher.conf: falta a chave BaseURL (ou está vazia)",
       "InstallScope: \"todos\" não é machine, user nem ask"},
      {"en", "launcher.conf: the key BaseURL is missing (or empty)",
       "InstallScope: \"todos\" is not machine, user or ask"},
      {"es", "launcher.conf: falta la clave BaseURL (o está vacía)",
       "InstallScope: \"todos\" no es machine, user ni ask"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Language);
    UseCatalogue(*BuiltInCatalogue(c.Language));
    const TMessage missing = CheckLauncherConf(keys);
    EXPECT_EQ(missing.Text(), c.Missing);
    EXPECT_EQ(missing.LogText(), portuguese);
    // Raised, it is made in the language of the moment.
    EXPECT_EQ(EPackageError(missing).Message(), c.Missing);

    const std::string passedOn = CheckLauncherConf(keys + "BaseURL=u\nInstallScope=todos\n").Text();
    EXPECT_TRUE(passedOn.starts_with("launcher.conf: ")) << passedOn;
    EXPECT_TRUE(passedOn.ends_with(c.PassedOn)) << passedOn;
  }
}

}  // namespace
}  // namespace kiv
