// The pieces of the top folder's walk that no folder under Wine can show: where
// a junction or symbolic link leads, read from its reparse data, and the
// volume root a path starts from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/windows/reparsedata.h"
#include "platform/windows/topfolder.h"
#include "platform/windows/wide.h"

namespace kiv {
namespace {

constexpr std::uint32_t kJunction = 0xA0000003u;
constexpr std::uint32_t kSymbolicLink = 0xA000000Cu;

// memcpy writes in host byte order, which on Windows is the little-endian order of reparse data.
void Put16(std::vector<unsigned char>& out, std::size_t at, std::uint16_t value) { std::memcpy(&out[at], &value, 2); }
void Put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t value) { std::memcpy(&out[at], &value, 4); }

// Reparse data as the file system returns it: the print name first in the
// path buffer (as mklink writes it), the substitute name after it.
std::vector<unsigned char> ReparseData(std::uint32_t tag, const std::wstring& substitute, const std::wstring& print,
                                       std::uint32_t flags = 0) {
  // A junction's fixed part is four 16-bit name offsets and lengths (8 bytes); a symbolic link
  // adds a 32-bit flags field (12 bytes).
  const std::size_t fixed = tag == kSymbolicLink ? 12 : 8;
  const std::size_t names = (substitute.size() + print.size()) * 2;
  std::vector<unsigned char> out(8 + fixed + names);
  Put32(out, 0, tag);
  // The length field counts only what follows the 8-byte header.
  Put16(out, 4, static_cast<std::uint16_t>(fixed + names));
  // The print name comes first in the buffer, so the substitute name starts at the print name's
  // byte length.
  Put16(out, 8, static_cast<std::uint16_t>(print.size() * 2));  // substitute offset
  Put16(out, 10, static_cast<std::uint16_t>(substitute.size() * 2));
  Put16(out, 12, 0);  // print offset
  Put16(out, 14, static_cast<std::uint16_t>(print.size() * 2));
  // In the cases below, flags 1 goes with the target that is expected to be relative.
  if (tag == kSymbolicLink) Put32(out, 16, flags);
  std::memcpy(&out[8 + fixed], print.data(), print.size() * 2);
  std::memcpy(&out[8 + fixed + print.size() * 2], substitute.data(), substitute.size() * 2);
  return out;
}

TEST(LinkTarget, IsReadFromTheSubstituteName) {
  struct TCase {
    std::vector<unsigned char> data;
    std::wstring path;
    bool relative;
  };
  const TCase cases[] = {
      {ReparseData(kJunction, L"\\??\\D:\\Games\\kiv", L"D:\\Games\\kiv"), L"\\\\?\\D:\\Games\\kiv", false},
      {ReparseData(kJunction, L"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\kiv", L""),
       L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\kiv", false},
      {ReparseData(kSymbolicLink, L"\\??\\UNC\\server\\share\\kiv", L"\\\\server\\share\\kiv"),
       L"\\\\?\\UNC\\server\\share\\kiv", false},
      {ReparseData(kSymbolicLink, L"..\\other\\kiv.", L"..\\other\\kiv.", 1), L"..\\other\\kiv.", true},
  };
  for (const TCase& c : cases) {
    TLinkTarget target;
    // ASSERT stops at the first case that fails to parse, so the checks below never compare an
    // unfilled target.
    ASSERT_TRUE(ParseLinkTarget(c.data.data(), c.data.size(), target)) << Narrow(c.path);
    EXPECT_EQ(target.Path, c.path);
    EXPECT_EQ(target.Relative, c.relative);
    // The tag read on its own from the raw bytes must match the one the parser stores.
    EXPECT_EQ(ReparseTag(c.data.data(), c.data.size()), target.Tag);
  }
}

TEST(LinkTarget, RefusesWhatItCannotFollowSafely) {
  std::vector<unsigned char> cut = ReparseData(kJunction, L"\\??\\D:\\kiv", L"D:\\kiv");
  // Dropping the last 2 bytes cuts the substitute name by one character, so the buffer is shorter
  // than its offsets claim.
  cut.resize(cut.size() - 2);
  std::vector<unsigned char> overlong = ReparseData(kSymbolicLink, L"\\??\\D:\\kiv", L"D:\\kiv");
  // A substitute length of 400 bytes runs far past the end of the buffer.
  Put16(overlong, 10, 400);
  std::vector<unsigned char> oddLength = ReparseData(kJunction, L"\\??\\D:\\kiv", L"");
  // An odd byte length of 7 is not a whole number of UTF-16 characters.
  Put16(oddLength, 10, 7);
  const std::vector<unsigned char> refused[] = {
      cut,
      overlong,
      oddLength,
      ReparseData(kJunction, L"", L"D:\\kiv"),
      ReparseData(kSymbolicLink, L"\\Device\\HarddiskVolume2\\kiv", L"", 0),
      ReparseData(0x9000001Au, L"\\??\\D:\\kiv", L""),  // a cloud placeholder: no link
      std::vector<unsigned char>(6, 0),
  };
  // Each entry must be refused: a short buffer, an overlong or odd name, an empty substitute name,
  // an NT device path, a tag that is not a link, or 6 bytes, less than the header.
  for (const std::vector<unsigned char>& data : refused) {
    TLinkTarget target;
    EXPECT_FALSE(ParseLinkTarget(data.data(), data.size(), target));
  }
}

TEST(SplitVolumeRoot, FindsTheRootAndKeepsEveryComponent) {
  struct TCase {
    std::wstring path;
    bool ok;
    std::wstring root;
    std::vector<std::wstring> components;
  };
  const TCase cases[] = {
      {L"\\\\?\\C:\\KIV\\app.", true, L"\\\\?\\C:\\", {L"KIV", L"app."}},
      {L"\\\\?\\C:\\", true, L"\\\\?\\C:\\", {}},
      {L"\\\\?\\c:", true, L"\\\\?\\c:\\", {}},
      {L"\\\\?\\UNC\\server\\share\\KIV ", true, L"\\\\?\\UNC\\server\\share\\", {L"KIV "}},
      {L"\\\\?\\UNC\\server\\share", true, L"\\\\?\\UNC\\server\\share\\", {}},
      {L"\\\\?\\Volume{0123}\\KIV", true, L"\\\\?\\Volume{0123}\\", {L"KIV"}},
      {L"\\\\?\\UNC\\server", false, L"", {}},
      {L"\\\\?\\UNC\\server\\\\share", false, L"", {}},
      {L"\\\\.\\pipe\\kiv", false, L"", {}},
      {L"C:\\KIV", false, L"", {}},
      {L"\\\\?\\C:KIV", false, L"", {}},
  };
  for (const TCase& c : cases) {
    std::wstring root;
    std::vector<std::wstring> components;
    // A root always ends with a backslash, even when the path lacks one ("\\?\c:" gives
    // "\\?\c:\"). Components keep trailing dots and spaces exactly.
    EXPECT_EQ(SplitVolumeRoot(c.path, root, components), c.ok) << Narrow(c.path);
    // When the split is refused, the outputs are not checked.
    if (!c.ok) continue;
    EXPECT_EQ(root, c.root);
    EXPECT_EQ(components, c.components);
  }
}

}  // namespace
}  // namespace kiv
