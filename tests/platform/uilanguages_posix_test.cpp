// The user's languages on POSIX come from the locale variables, in the order
// the C library reads them: LC_ALL overrides LC_MESSAGES, which overrides LANG.

#include "platform/uilanguages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kiv {
namespace {

class UILanguagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value ? value : "");
      had_.push_back(value != nullptr);
    }
  }
  void TearDown() override {
    for (std::size_t i = 0; i < 3; ++i) {
      if (had_[i])
        setenv(kNames[i], saved_[i].c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::string> saved_;
  std::vector<bool> had_;
};

TEST_F(UILanguagesTest, TheFirstLocaleVariableSetGivesTheLanguage) {
  const struct {
    const char* All;
    const char* Messages;
    const char* Lang;
    std::vector<std::string> Expected;
  } cases[] = {
      {nullptr, nullptr, "es_MX.UTF-8", {"es-MX"}},
      {nullptr, "pt_BR.UTF-8", "es_MX.UTF-8", {"pt-BR"}},
      {"en_GB.UTF-8", "pt_BR.UTF-8", "es_MX.UTF-8", {"en-GB"}},
      {"", "", "de_DE@euro", {"de-DE"}},
      {nullptr, nullptr, "fr", {"fr"}},
      // The C locale names no language: nothing, not a later variable.
      {"C.UTF-8", nullptr, "es_MX.UTF-8", {}},
      {nullptr, "POSIX", "es_MX.UTF-8", {}},
      {nullptr, nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    const char* values[3] = {c.All, c.Messages, c.Lang};
    for (std::size_t i = 0; i < 3; ++i) {
      if (values[i])
        setenv(kNames[i], values[i], 1);
      else
        unsetenv(kNames[i]);
    }
    EXPECT_EQ(UserUILanguages(), c.Expected)
        << (c.All ? c.All : "-") << " " << (c.Messages ? c.Messages : "-") << " " << (c.Lang ? c.Lang : "-");
  }
}

}  // namespace
}  // namespace kiv
