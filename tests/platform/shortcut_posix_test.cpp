// Shortcuts as desktop entries.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/shortcut.h"
#include "platform/support.h"

namespace kiv {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShortcutPosixTest, DesktopEntryCarriesTargetWorkingFolderAndIcon) {
  const std::string folder = kivtest::MakeTempFolder("desktop");
  CreateShortcut("/opt/KIV Treinamento/kiv-launcher", "", folder, "KIV Treinamento", "/opt/KIV Treinamento/KIV.ico");
  EXPECT_EQ(ReadFile(folder + "/KIV Treinamento.desktop"),
            "[Desktop Entry]\nType=Application\nName=KIV Treinamento\nExec=\"/opt/KIV Treinamento/kiv-launcher\"\n"
            "Path=/opt/KIV Treinamento/\nIcon=/opt/KIV Treinamento/KIV.ico\n");
}

TEST(ShortcutPosixTest, ReservedCharactersAreEscapedAndNoIconMeansNoIconKey) {
  const std::string folder = kivtest::MakeTempFolder("desktop-escape");
  CreateShortcut("/opt/a$b\\c%d/run", "--x 50%", folder, "App", "");
  EXPECT_EQ(ReadFile(folder + "/App.desktop"),
            "[Desktop Entry]\nType=Application\nName=App\nExec=\"/opt/a\\\\$b\\\\\\\\c%%d/run\" --x 50%%\n"
            "Path=/opt/a$b\\\\c%d/\n");
}

}  // namespace
}  // namespace kiv
