// In every built-in language, no window has two access letters ("&") alike:
// Alt with a letter that two controls share moves between them instead of
// pressing the button. The windows are built as the launcher builds them and
// their controls walked, so a caption set anywhere is seen.

#include <gtest/gtest.h>

#include <map>

#include "core/catalogue.h"
#include "core/questions.h"
#include "gui/application.h"
#include "gui/headlessfixture.h"
#include "install/installerformunit.h"
#include "proxy/proxyformunit.h"
#include "update/updaterformunit.h"

namespace kiv {
namespace {

// The access letter of `caption` in lower case ("" when it has none); "&&"
// is a plain ampersand.
std::string AccessLetter(const std::string& caption) {
  for (std::size_t at = caption.find('&'); at != std::string::npos && at + 1 < caption.size();
       at = caption.find('&', at + 2)) {
    if (caption[at + 1] == '&') continue;
    const unsigned char lead = static_cast<unsigned char>(caption[at + 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::string letter = caption.substr(at + 1, length);
    if (length == 1 && letter[0] >= 'A' && letter[0] <= 'Z') letter[0] = static_cast<char>(letter[0] - 'A' + 'a');
    return letter;
  }
  return "";
}

void CollectCaptions(const TControl& control, std::vector<std::string>& captions) {
  captions.push_back(control.Caption());
  if (const auto* parent = dynamic_cast<const TWinControl*>(&control))
    for (const TControl* child : parent->Controls()) CollectCaptions(*child, captions);
}

void ExpectDistinctAccessLetters(const std::string& window, const std::vector<std::string>& captions) {
  std::map<std::string, std::string> owners;
  for (const std::string& caption : captions) {
    const std::string letter = AccessLetter(caption);
    if (letter.empty()) continue;
    const auto [owner, added] = owners.emplace(letter, caption);
    EXPECT_TRUE(added) << window << ": \"" << caption << "\" and \"" << owner->second << "\" share the letter "
                       << letter;
  }
}

std::vector<std::string> ButtonCaptions(const std::vector<TDialogButton>& buttons) {
  std::vector<std::string> captions;
  for (const TDialogButton& button : buttons) captions.push_back(button.Caption);
  return captions;
}

class AccessKeysTest : public HeadlessTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    UseCatalogue(*BuiltInCatalogue(GetParam()));
  }
  void TearDown() override {
    UseCatalogue(*BuiltInCatalogue("pt"));
    HeadlessTest::TearDown();
  }
};

TEST_P(AccessKeysTest, NoWindowHasTwoAccessLettersAlike) {
  const struct {
    const char* Name;
    std::unique_ptr<TForm> (*Create)();
  } windows[] = {
      {"wizard", [] { return std::unique_ptr<TForm>(CreateForm<TInstallerForm>()); }},
      {"proxy window", [] { return std::unique_ptr<TForm>(CreateForm<TProxyForm>()); }},
      {"splash", [] { return std::unique_ptr<TForm>(CreateForm<TUpdaterForm>()); }},
  };
  int withLetters = 0;
  for (const auto& w : windows) {
    const std::unique_ptr<TForm> form = w.Create();
    std::vector<std::string> captions;
    CollectCaptions(*form, captions);
    for (const std::string& caption : captions) withLetters += AccessLetter(caption).empty() ? 0 : 1;
    ExpectDistinctAccessLetters(w.Name, captions);
  }
  // The wizard's row of buttons has them: a walk that finds none missed it.
  EXPECT_GE(withLetters, 5);
  const struct {
    const char* Name;
    std::vector<TDialogButton> Buttons;
  } questions[] = {{"yes/no", YesNoButtons()},
                   {"yes/nao", YesNaoButtons()},
                   {"retry as yes/no", RetryAsYesNoButtons()},
                   {"retry/give up", RetryGiveUpButtons()},
                   {"retry/start current", RetryStartCurrentButtons()}};
  for (const auto& q : questions) ExpectDistinctAccessLetters(q.Name, ButtonCaptions(q.Buttons));
}

INSTANTIATE_TEST_SUITE_P(BuiltInLanguages, AccessKeysTest, ::testing::Values("pt", "en", "es"));

TEST(AccessLetter, ReadsTheLetterAfterTheFirstSingleAmpersand) {
  const struct {
    const char* Caption;
    const char* Letter;
  } cases[] = {{"&Próximo", "p"}, {"Fish && &Chips", "c"}, {"&Ñandú", "Ñ"}, {"Sem letra", ""}, {"a&&b", ""}};
  for (const auto& c : cases) EXPECT_EQ(AccessLetter(c.Caption), c.Letter) << c.Caption;
}

}  // namespace
}  // namespace kiv
