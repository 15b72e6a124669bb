// The .lnk files read back through the shell link object.

#include <gtest/gtest.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <windows.h>

#include "platform/comapartment.h"
#include "platform/shortcut.h"
#include "platform/windows/wide.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

struct TLinkProperties {
  std::string Path, Arguments, WorkingFolder, IconFile;
  // -1 stays when GetIconLocation fails, which sets it apart from the expected index 0.
  int IconIndex = -1;
};

// Loads the .lnk through IShellLinkW and its IPersistFile. Any failed step leaves the matching
// fields empty, so a bad file shows up as mismatches.
TLinkProperties ReadLink(const std::string& file) {
  TLinkProperties result;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return result;
  IPersistFile* persist = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    if (SUCCEEDED(persist->Load(Widen(file).c_str(), STGM_READ))) {
      wchar_t buffer[MAX_PATH * 2] = {};
      // SLGP_RAWPATH returns the target as stored, without expanding environment strings.
      if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) result.Path = Narrow(buffer);
      buffer[0] = 0;
      if (SUCCEEDED(link->GetArguments(buffer, MAX_PATH * 2))) result.Arguments = Narrow(buffer);
      buffer[0] = 0;
      if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) result.WorkingFolder = Narrow(buffer);
      buffer[0] = 0;
      if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH * 2, &result.IconIndex))) result.IconFile = Narrow(buffer);
    }
    persist->Release();
  }
  link->Release();
  return result;
}

TEST(ShortcutWindowsTest, LinkCarriesTargetArgumentsWorkingFolderAndIcon) {
  TComApartment com;
  const std::string folder = testsupport::MakeTempFolder("lnk");
  struct Case {
    std::string target, arguments, icon, workingFolder;
  };
  const Case cases[] = {
      {"C:\\KIV Treinamento\\kiv-launcher.exe", "", "C:\\KIV Treinamento\\KIV Treinamento.ico",
       "C:\\KIV Treinamento\\"},
      {"C:\\KIV\\bin\\kiv-launcher.exe", "--x \"y z\"", "", "C:\\KIV\\bin\\"},
      {"C:\\Lançador\\kiv-launcher.exe", "", "C:\\Lançador\\Ícone.ico", "C:\\Lançador\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Every case uses the same name, so each call overwrites the previous .lnk.
    CreateShortcut(c.target, c.arguments, folder, "KIV Treinamento", c.icon);
    const TLinkProperties link = ReadLink(folder + "\\KIV Treinamento.lnk");
    EXPECT_EQ(link.Path, c.target);
    EXPECT_EQ(link.Arguments, c.arguments);
    EXPECT_EQ(link.WorkingFolder, c.workingFolder);
    EXPECT_EQ(link.IconFile, c.icon);
    // The index is 0 even when no icon file was given.
    EXPECT_EQ(link.IconIndex, 0);
  }
}

// No TComApartment is held here, so the failure must surface as EOleSysError.
TEST(ShortcutWindowsTest, WithoutComTheLinkObjectCannotBeCreated) {
  // This test thread has no apartment: CoCreateInstance fails and the failure is raised.
  EXPECT_THROW(CreateShortcut("C:\\A\\b.exe", "", testsupport::MakeTempFolder("nocom"), "X", ""), EOleSysError);
}

}  // namespace
}  // namespace kiv
