/*
 * Checks that ExtractFilePath keeps the last delimiter and ExtractFileDir drops it, that either
 * slash counts as a delimiter, and that a bare file name gives "".
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ExtractFilePath, KeepsTheLastDelimiter) {
  EXPECT_EQ(ExtractFilePath("C:\\KIV\\kiv-launcher.exe"), "C:\\KIV\\");
  EXPECT_EQ(ExtractFilePath("/opt/kiv/kiv-launcher"), "/opt/kiv/");
  EXPECT_EQ(ExtractFilePath("kiv-launcher.exe"), "");
}

TEST(ExtractFileDir, StopsBeforeTheLastDelimiter) {
  EXPECT_EQ(ExtractFileDir("C:\\KIV/app\\kiv-cliente.exe"), "C:\\KIV/app");
  EXPECT_EQ(ExtractFileDir("app/conf/proxy.properties"), "app/conf");
  EXPECT_EQ(ExtractFileDir("kiv-cliente.exe"), "");
}

}  // namespace
}  // namespace kiv
