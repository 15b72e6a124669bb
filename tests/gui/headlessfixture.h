#pragma once
// Fixture of the window tests: a fresh headless backend for every test, and
// a check that the test never asked the backend for the impossible (a
// misuse a window's error guard might otherwise have swallowed).

#include <gtest/gtest.h>

#include "gui/headless/headless.h"

namespace kiv {

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
  void TearDown() override {
    for (const auto& e : headless::Errors()) ADD_FAILURE() << "headless test API misuse: " << e;
    EXPECT_EQ(headless::PendingAnswers(), 0u) << "scripted dialog answers left unused";
    headless::Reset();
  }

  // The dialogs shown so far, by title and text, for compact assertions.
  static std::vector<std::pair<std::string, std::string>> Shown() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& d : headless::ShownDialogs()) out.emplace_back(d.Title, d.Text);
    return out;
  }
};

}  // namespace kiv
