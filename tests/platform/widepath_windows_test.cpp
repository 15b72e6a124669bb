// Paths as the file system sees them: every path goes in the verbatim form,
// normalised by the program, so that a name ending in a dot or a blank is that
// name and never the one Windows would trim it to.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fileretry.h"
#include "platform/filestream.h"
#include "platform/filewalk.h"
#include "platform/windows/wide.h"
#include "support/testsupport.h"

namespace kiv {
namespace {

std::wstring CurrentFolder() {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  return std::wstring(buffer, length);
}

TEST(WidePath, NormalisesEveryAbsolutePathIntoTheVerbatimForm) {
  struct TCase {
    const char* in;
    const wchar_t* out;
  };
  const TCase cases[] = {
      {"C:\\KIV\\app\\core.jar", L"\\\\?\\C:\\KIV\\app\\core.jar"},
      {"C:/KIV//app/", L"\\\\?\\C:\\KIV\\app"},
      {"C:\\KIV\\.\\app\\..\\lib\\x.dll", L"\\\\?\\C:\\KIV\\lib\\x.dll"},
      {"C:\\..\\..\\KIV", L"\\\\?\\C:\\KIV"},
      {"C:\\", L"\\\\?\\C:\\"},
      // What the system's own normalisation would trim stays.
      {"C:\\KIV\\app\\core.jar.", L"\\\\?\\C:\\KIV\\app\\core.jar."},
      {"C:\\KIV\\app \\core.jar ", L"\\\\?\\C:\\KIV\\app \\core.jar "},
      {"C:\\KIV\\...\\x", L"\\\\?\\C:\\KIV\\...\\x"},
      // Shares: the share is the root that ".." never leaves.
      {"\\\\server\\share\\KIV\\..\\app", L"\\\\?\\UNC\\server\\share\\app"},
      {"//server/share/KIV/", L"\\\\?\\UNC\\server\\share\\KIV"},
      {"\\\\server\\share\\..\\..", L"\\\\?\\UNC\\server\\share\\"},
      // Already verbatim or a device: as given.
      {"\\\\?\\C:\\KIV\\..\\app.", L"\\\\?\\C:\\KIV\\..\\app."},
      {"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {"\\\\.\\pipe\\kiv", L"\\\\.\\pipe\\kiv"},
      {"", L""},
  };
  for (const TCase& c : cases) EXPECT_EQ(WidePath(c.in), c.out) << c.in;
}

TEST(WidePath, TakesRelativePathsFromTheCurrentFolder) {
  const std::wstring current = CurrentFolder();
  ASSERT_GE(current.size(), 3u);
  ASSERT_EQ(current[1], L':') << "the test runs from a drive";
  const std::wstring base = L"\\\\?\\" + (current.back() == L'\\' ? current.substr(0, current.size() - 1) : current);
  EXPECT_EQ(WidePath("sub\\f.txt."), base + L"\\sub\\f.txt.");
  EXPECT_EQ(WidePath("./sub/../f.txt"), base + L"\\f.txt");
  // "X:name" on the current folder's own drive is relative to that folder.
  EXPECT_EQ(WidePath(Narrow(current.substr(0, 2)) + "f.txt "), base + L"\\f.txt ");
  // Rooted without a drive: the current folder's drive.
  EXPECT_EQ(WidePath("\\KIV\\app."), L"\\\\?\\" + current.substr(0, 2) + L"\\KIV\\app.");
}

// The standard library's streams go through the system's normalisation,
// which would trim the name: the program's own stream writes it.
void WriteExactly(const std::string& path, const std::string& content) {
  TFileStream stream(path, TFileStream::fmCreate);
  stream.Write(content.data(), content.size());
  stream.Close();
}

// A file named like a client file with a dot after it, planted beside it:
// every call on one name leaves the other alone.
TEST(WidePath, ANameWithATrailingDotIsNeverTheNameWithout) {
  const std::string folder = testsupport::MakeTempFolder("trailingdot");
  const std::string real = JoinPath(folder, "core.jar");
  const std::string planted = JoinPath(folder, "core.jar.");
  testsupport::WriteFile(real, "real");
  WriteExactly(planted, "planted");
  std::vector<std::string> names;
  for (const TFolderEntry& entry : ListFolder(folder)) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"core.jar", "core.jar."}));
  EXPECT_EQ(FileSizeOf(planted), 7u);
  EXPECT_EQ(FileSizeOf(real), 4u);
  {
    TFileStream stream(planted, TFileStream::fmOpenRead);
    EXPECT_EQ(stream.Size(), 7);
  }

  unsigned long code = 0;
  EXPECT_TRUE(TryDeleteFile(planted, code));
  EXPECT_EQ(PathKind(planted), TPathKind::None);
  EXPECT_EQ(testsupport::ReadFile(real), "real");

  WriteExactly(planted, "planted again");
  EXPECT_TRUE(DeleteFileRetrying(real, 0));
  EXPECT_EQ(PathKind(real), TPathKind::None);
  EXPECT_EQ(FileSizeOf(planted), 13u);
}

}  // namespace
}  // namespace kiv
