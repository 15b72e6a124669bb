// The errors the layers below the catalogue raise (platform, net, gui) speak
// the catalogue in use, and every message they name is one. An error reads
// in the user's language and, for the logs, in Portuguese.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include "core/catalogue.h"
#include "core/resources.h"
#include "platform/exception.h"
#include "platform/fileops.h"
#include "platform/filewalk.h"
#include "platform/messagetext.h"
#include "platform/nativepath.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

class LowerLayerTexts : public ::testing::Test {
 protected:
  void TearDown() override { UseCatalogue(*BuiltInCatalogue("pt")); }
};

// A lower layer names its message as a string the compiler cannot check: a
// misspelt name would show the user the name instead of a sentence.
TEST_F(LowerLayerTexts, EveryNameTheLowerLayersUseIsAMessage) {
  const std::string src = JoinPath(ToNativeSlashes(testsupport::HostPath(testsupport::Env("KIV_SOURCE_DIR"))), "src");
  // The arguments up to the placeholders' list: the name, or a choice of two.
  const std::regex call(R"(MessageText\(([^{);]*))");
  const std::regex name(R"re("(\w+)")re");
  std::set<std::string> seen;
  for (const char* layer : {"platform", "net", "gui"}) {
    const std::string folder = JoinPath(src, layer);
    for (const std::string& file : ListFilesRecursive(folder)) {
      if (file.ends_with("messagetext.h") || file.ends_with("messagetext.cpp")) continue;
      const std::string text = testsupport::ReadFile(folder, file);
      for (std::sregex_iterator c(text.begin(), text.end(), call), end; c != end; ++c) {
        const std::string arguments = (*c)[1];
        for (std::sregex_iterator n(arguments.begin(), arguments.end(), name); n != end; ++n) {
          EXPECT_GE(MessageIndex((*n)[1]), 0) << (*n)[1] << " in " << file;
          seen.insert((*n)[1]);
        }
      }
    }
  }
  EXPECT_TRUE(seen.contains("scannotmove")) << "the scan found none of the lower layers' messages";
}

// A sentence typed into the code where an error is raised reads in Portuguese
// in every language: each one goes through the catalogue, or in the
// publisher tools through their own texts. Portuguese words carry accents, so
// a raised text with a letter outside ASCII is one that escaped them (the
// tables themselves and the logs' own lines aside).
TEST_F(LowerLayerTexts, NoRaisedErrorIsWordedOutsideTheCatalogue) {
  const std::string root = ToNativeSlashes(testsupport::HostPath(testsupport::Env("KIV_SOURCE_DIR")));
  const std::regex raised(R"((throw\s+(?:kiv::)?E\w*|Raise\w*|Fail|Invalid|Refuse\w*|fail)\s*\(([^;]*);)");
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  const struct {
    const char* Folder;
    const char* Tables;  // the files of the texts in each language
  } trees[] = {{"src", "core/resources"}, {"tools", "tooltexts/"}};
  int files = 0;
  for (const auto& tree : trees) {
    const std::string folder = JoinPath(root, tree.Folder);
    for (const std::string& file : ListFilesRecursive(folder)) {
      if (!file.ends_with(".cpp") && !file.ends_with(".h")) continue;
      if (file.starts_with(tree.Tables)) continue;
      ++files;
      const std::string text = testsupport::ReadFile(folder, file);
      for (std::sregex_iterator r(text.begin(), text.end(), raised), end; r != end; ++r) {
        const std::string arguments = (*r)[2];
        for (std::sregex_iterator l(arguments.begin(), arguments.end(), literal); l != end; ++l) {
          const std::string words = (*l)[1];
          const bool beyondAscii =
              std::any_of(words.begin(), words.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
          EXPECT_FALSE(beyondAscii) << "\"" << words << "\" in " << tree.Folder << "/" << file;
        }
      }
    }
  }
  EXPECT_GT(files, 100) << "the scan found no sources";
}

// A file operation's error is worded in the language chosen, with the
// system's own text after it.
TEST_F(LowerLayerTexts, AFileOperationsErrorReadsTheCatalogueInUse) {
  testsupport::TTempFolder folder("lowertexts");
  const std::string missing = JoinPath(folder.Utf8(), "missing.txt");
  const std::string target = JoinPath(folder.Utf8(), "target.txt");
  const struct {
    const char* language;
    std::string expected;
  } cases[] = {
      {"pt", "Não foi possível mover \"" + missing + "\" para \"" + target + "\": "},
      {"en", "Cannot move \"" + missing + "\" to \"" + target + "\": "},
      {"es", "No se puede mover \"" + missing + "\" a \"" + target + "\": "},
  };
  for (const auto& c : cases) {
    UseCatalogue(*BuiltInCatalogue(c.language));
    try {
      MoveFileReplacing(missing, target);
      ADD_FAILURE() << "moving a missing file succeeded";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().starts_with(c.expected)) << c.language << ": " << e.Message();
      EXPECT_TRUE(e.LogMessage().starts_with(cases[0].expected)) << c.language << ": " << e.LogMessage();
      // Carried into another message, it keeps both.
      const Exception outer(MessageOf(supdatefailed, {ErrorSaid(e)}));
      EXPECT_EQ(outer.Message(), FormatStr(supdatefailed, ErrorText(e))) << c.language;
      EXPECT_EQ(outer.LogMessage(), FormatStr(PortugueseText(supdatefailed), ErrorLogText(e))) << c.language;
    }
  }
}

TEST(Formatted, FillsThePlaceholdersInOrderAndLeavesTheRest) {
  EXPECT_EQ(Formatted("a %s b %s c", {"1", "%s"}), "a 1 b %s c");
  EXPECT_EQ(Formatted("%s and %s", {"x"}), "x and %s");
  EXPECT_EQ(Formatted("none", {"x"}), "none");
}

}  // namespace
}  // namespace kiv
