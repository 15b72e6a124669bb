// Shortcuts as desktop entries.

#include <gtest/gtest.h>

#include "platform/shortcut.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

TEST(ShortcutPosixTest, DesktopEntryCarriesTargetWorkingFolderAndIcon) {
  const std::string folder = testsupport::MakeTempFolder("desktop");
  // The shortcut file is named after the name argument plus ".desktop". Exec quotes the target,
  // and Path is the target's folder with its trailing slash.
  CreateShortcut("/opt/KIV Treinamento/kiv-launcher", "", folder, "KIV Treinamento", "/opt/KIV Treinamento/KIV.ico");
  EXPECT_EQ(testsupport::ReadFile(folder, "KIV Treinamento.desktop"),
            "[Desktop Entry]\nType=Application\nName=KIV Treinamento\nExec=\"/opt/KIV Treinamento/kiv-launcher\"\n"
            "Path=/opt/KIV Treinamento/\nIcon=/opt/KIV Treinamento/KIV.ico\n");
}

TEST(ShortcutPosixTest, ReservedCharactersAreEscapedAndNoIconMeansNoIconKey) {
  const std::string folder = testsupport::MakeTempFolder("desktop-escape");
  // Inside the quoted target, "$" and "\" get a backslash, and each backslash is then doubled
  // again. "%" doubles across Exec. Path only doubles backslashes. An empty icon leaves out the
  // Icon key.
  CreateShortcut("/opt/a$b\\c%d/run", "--x 50%", folder, "App", "");
  EXPECT_EQ(testsupport::ReadFile(folder, "App.desktop"),
            "[Desktop Entry]\nType=Application\nName=App\nExec=\"/opt/a\\\\$b\\\\\\\\c%%d/run\" --x 50%%\n"
            "Path=/opt/a$b\\\\c%d/\n");
}

}  // namespace
}  // namespace kiv
