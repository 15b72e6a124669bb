// A publisher's catalogue file, and which catalogue the launcher speaks.

#include "core/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/languagechoice.h"
#include "core/resources.h"
#include "platform/filewalk.h"
#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

using TKind = TCatalogueProblem::TKind;

std::string EnglishFile() { return CatalogueFileText(*BuiltInCatalogue("en")); }

// `file` with the line of message `name` replaced by `line` ("" drops it).
std::string WithLine(std::string file, const std::string& name, const std::string& line) {
  const std::size_t at = file.find("\n" + name + "=");
  const std::size_t end = file.find('\n', at + 1);
  return file.replace(at + 1, end - at, line.empty() ? "" : line + "\n");
}

TEST(CatalogueFile, TheTemplateReadsBackAsTheEnglishCatalogue) {
  std::vector<TCatalogueProblem> problems;
  // A byte-order mark, CR LF line ends, comments and blank lines are all read past.
  std::string file = EnglishFile();
  std::string crlf = "\xEF\xBB\xBF# English\r\n\r\n";
  for (const char c : file) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const TCatalogue read = ParseCatalogue("en", crlf, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(read.Texts, BuiltInCatalogue("en")->Texts);
  // Line breaks and backslashes inside a text survive the escapes.
  EXPECT_NE(read.Texts[static_cast<int>(TMessageId::satualizelauncher)].find("\r\n"), std::string::npos);
}

TEST(CatalogueFile, EveryProblemIsNamed) {
  const struct {
    const char* Case;
    std::string File;
    TKind Kind;
    std::string Name;
    std::string Expected, Found;
  } cases[] = {
      {"missing", WithLine(EnglishFile(), "sfiledeleted", ""), TKind::Missing, "sfiledeleted", "", ""},
      {"unknown", EnglishFile() + "sfrobnicate=Frobnicating...\n", TKind::Unknown, "sfrobnicate", "", ""},
      {"twice", EnglishFile() + "sinstallcomplete=Done.\n", TKind::Duplicate, "sinstallcomplete", "", ""},
      {"no equals sign", EnglishFile() + "just words\n", TKind::NotAMessage, "just words", "", ""},
      {"placeholder dropped", WithLine(EnglishFile(), "supdatefailed", "supdatefailed=It failed."),
       TKind::Placeholders, "supdatefailed", "%s", ""},
      {"placeholder added", WithLine(EnglishFile(), "sinstallcomplete", "sinstallcomplete=Done %s"),
       TKind::Placeholders, "sinstallcomplete", "", "%s"},
      {"placeholder of another kind", WithLine(EnglishFile(), "sfileholder", "sfileholder=%s (process %d)"),
       TKind::Placeholders, "sfileholder", "%s %s", "%s %d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    std::vector<TCatalogueProblem> problems;
    ParseCatalogue("fr", c.File, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Kind, c.Kind);
    EXPECT_EQ(problems[0].Name, c.Name);
    EXPECT_EQ(problems[0].Expected, c.Expected);
    EXPECT_EQ(problems[0].Found, c.Found);
  }
}

// Each message keeps its placeholders in its own order: a catalogue that
// swaps two texts is refused even though the file as a whole has the same
// placeholders.
TEST(CatalogueFile, SwappedTextsAreRefused) {
  std::string file = WithLine(EnglishFile(), "sfileinuse", "sfileinuse=Not enough disk space in %s: %s needed, %s free");
  file = WithLine(file, "snotenoughspace", "snotenoughspace=The file \"%s\" is in use by %s.");
  std::vector<TCatalogueProblem> problems;
  ParseCatalogue("fr", file, problems);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].Name, "snotenoughspace");
  EXPECT_EQ(problems[1].Name, "sfileinuse");
}

// The English template shipped in the repository is the compiled English
// table: a message added or reworded there without regenerating it fails here.
TEST(CatalogueFile, TheShippedTemplateIsTheCompiledEnglishTable) {
  const std::string text =
      testsupport::ReadFile(JoinPath(ToNativeSlashes(testsupport::HostPath(testsupport::Env("KIV_SOURCE_DIR"))),
                                     "docs/messages/en.txt"));
  std::vector<TCatalogueProblem> problems;
  const TCatalogue read = ParseCatalogue("en", text, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(read.Texts, BuiltInCatalogue("en")->Texts) << "regenerate with: kivpack --template > docs/messages/en.txt";
}

TEST(LanguageChoice, ForcedThenInterfaceThenDefaultThenPortuguese) {
  const TPackagedCatalogue french = [](const std::string& tag) -> std::optional<TCatalogue> {
    if (tag != "fr") return std::nullopt;
    TCatalogue c = *BuiltInCatalogue("en");
    c.Language = "fr";
    return c;
  };
  const struct {
    const char* Case;
    std::string Forced;
    std::vector<std::string> Preferred;
    std::string Default;
    std::string Chosen;
  } cases[] = {
      {"first interface language covered", "", {"es-MX", "en-US"}, "", "es"},
      {"any region of a language", "", {"pt-PT"}, "en", "pt-BR"},
      {"an uncovered language is passed over", "", {"de-DE", "en-GB"}, "", "en"},
      {"nothing covered: the package's default", "", {"de-DE", "ja-JP"}, "es", "es"},
      {"nothing covered, no default: Portuguese", "", {"de-DE"}, "", "pt-BR"},
      {"an uncovered default: Portuguese", "", {"de-DE"}, "ru", "pt-BR"},
      {"forced wins over the interface", "en", {"es-MX"}, "", "en"},
      {"an uncovered forced language is passed over", "ru", {"es-MX"}, "", "es"},
      {"the package's catalogue, by region too", "", {"fr-CA", "es-MX"}, "", "fr"},
      {"no interface language at all", "", {}, "", "pt-BR"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseCatalogue(c.Forced, c.Preferred, c.Default, french).Language, c.Chosen) << c.Case;
}

}  // namespace
}  // namespace kiv
