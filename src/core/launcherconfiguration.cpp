/*
 * Turns launcher.conf lines into TLauncherConfiguration fields, with the small converters this
 * needs: key lookup, the list splitter, and Boolean and 32-bit integer parsing. LoadFromFile takes
 * launcher.conf and the pictures from the archive appended to a file through TUnEmbedder.
 * LoadFromLines fills fields in a fixed order and raises at the first bad value, so later fields
 * keep what they held.
 */
#include "core/launcherconfiguration.h"

#include <climits>
#include <utility>

#include "core/minisign.h"
#include "core/resources.h"
#include "core/unembed.h"
#include "platform/asciicase.h"
#include "platform/messagetext.h"
#include "platform/modulefile.h"
#include "platform/specialfolder.h"

namespace kiv {
namespace {

// Compared as unsigned char, so bytes above 127 are never separators.
bool IsSeparator(char c) { return c == ',' || static_cast<unsigned char>(c) <= 32; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: optional sign, digits with an optional fraction (at least
// one digit in all), optional exponent. Sets `zero` when its value is 0.
bool ParseNumber(const std::string& text, bool& zero) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  zero = true;
  while (i < n && IsDigit(text[i])) {
    digits = true;
    if (text[i] != '0') zero = false;
    ++i;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      digits = true;
      if (text[i] != '0') zero = false;
      ++i;
    }
  }
  // Digits before or after the point both count: ".5" and "5." pass, a lone "." fails, and "-0.00"
  // passes with zero true.
  if (!digits) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // An exponent needs a digit, so "1e" and "1e+" fail; it never changes zero, so "0e5" is zero.
    if (i >= n || !IsDigit(text[i])) return false;
    while (i < n && IsDigit(text[i])) ++i;
  }
  // Nothing is trimmed: " 1" and "1 " both fail.
  return i == n;
}

std::string DefaultFolder(int csidl, const char* what, const std::string& programName) {
  const std::string folder = GetSpecialFolder(csidl);
  // Joining a name to an empty folder would address the root of the drive.
  if (folder.empty()) throw EConfigurationError(MessageOf(sconfignofolder, {what}));
  return folder + "\\" + programName;
}

}  // namespace

std::string ReadConfigValue(const std::vector<std::string>& lines, const std::string& name) {
  for (const std::string& line : lines) {
    const std::string::size_type equals = line.find('=');
    if (equals == std::string::npos) continue;
    // Key and value are not trimmed, so "Name = x" defines "Name " with value " x"; with duplicate
    // keys the first line wins.
    if (EqualsIgnoringCase(line.substr(0, equals), name)) return line.substr(equals + 1);
  }
  return "";
}

std::vector<std::string> SplitDelimitedList(const std::string& value) {
  std::vector<std::string> items;
  const std::size_t n = value.size();
  std::size_t i = 0;
  for (;;) {
    // The comma is consumed only after an item, so ",a" gives "" then "a", and "a,,b" gives "a",
    // "" and "b".
    if (!items.empty() && i < n && value[i] == ',') ++i;
    while (i < n && static_cast<unsigned char>(value[i]) <= 32) ++i;
    if (i >= n) {
      // A separator at the end adds an empty item ("a," gives "a" and ""), while an empty or
      // all-blank value gives no items at all.
      if (!items.empty()) items.emplace_back();
      return items;
    }
    std::string item;
    if (value[i] == '"') {
      ++i;
      while (i < n) {
        if (value[i] == '"') {
          if (i + 1 < n && value[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          // An unclosed quote runs to the end of the value; text right after a closing quote
          // starts a new item, so "ab"cd gives ab and cd.
          ++i;  // the closing quote
          break;
        }
        item += value[i++];
      }
    } else {
      const std::size_t start = i;
      while (i < n && !IsSeparator(value[i])) ++i;
      item.assign(value, start, i - start);
    }
    items.push_back(std::move(item));
    while (i < n && static_cast<unsigned char>(value[i]) <= 32) ++i;
    if (i >= n) return items;
  }
}

bool StrToBool(const std::string& value) {
  if (EqualsIgnoringCase(value, "true")) return true;
  if (EqualsIgnoringCase(value, "false")) return false;
  bool zero = false;
  // Any decimal number counts: "0.0" is false, "2" and "1e3" are true, and words such as "yes"
  // raise.
  if (ParseNumber(value, zero)) return !zero;
  throw EConvertError(MessageOf(sinvalidboolean, {value}));
}

std::int32_t StrToInt(const std::string& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  if (i >= value.size()) throw EConvertError(MessageOf(sinvalidinteger, {value}));
  long long result = 0;
  for (; i < value.size(); ++i) {
    if (!IsDigit(value[i])) throw EConvertError(MessageOf(sinvalidinteger, {value}));
    result = result * 10 + (value[i] - '0');
    // Checked at each digit against INT32_MAX + 1, so the long long never overflows however long
    // the text, and "-2147483648" still fits before the sign is applied.
    if (result > static_cast<long long>(INT32_MAX) + 1) throw EConvertError(MessageOf(sinvalidinteger, {value}));
  }
  if (negative) result = -result;
  // After the loop only the positive side can be out of range: "2147483648" is accepted when
  // negative and refused otherwise.
  if (result > INT32_MAX || result < INT32_MIN) throw EConvertError(MessageOf(sinvalidinteger, {value}));
  return static_cast<std::int32_t>(result);
}

TLauncherConfiguration::TLauncherConfiguration() = default;
TLauncherConfiguration::~TLauncherConfiguration() = default;

void TLauncherConfiguration::LoadFromLines(const std::vector<std::string>& lines) {
  ProgramName = ReadConfigValue(lines, "ProgramName");
  Publisher = ReadConfigValue(lines, "Publisher");
  BaseURL = ReadConfigValue(lines, "BaseURL");

  UniqueInstance = false;
  const std::string uniqueInstance = ReadConfigValue(lines, "UniqueInstance");
  // An absent or empty key keeps false; a present value that does not convert stops the load here.
  if (!uniqueInstance.empty()) UniqueInstance = StrToBool(uniqueInstance);

  HasCheckUpdateProgramExitCode = false;
  const std::string exitCode = ReadConfigValue(lines, "CheckUpdateProgramExitCode");
  if (!exitCode.empty()) {
    // Presence of a value, not the value itself, turns on the exit-code check.
    HasCheckUpdateProgramExitCode = true;
    CheckUpdateProgramExitCode = StrToInt(exitCode);
  }

  LauncherExecutablePath = ReadConfigValue(lines, "LauncherExecutablePath");
  AppExecutablePath = ReadConfigValue(lines, "AppExecutablePath");
  AppParameters = ReadConfigValue(lines, "AppParameters");
  LogFile = ReadConfigValue(lines, "LogFile");
  // Only the exact lower-case word switches it on, unlike UniqueInstance.
  OnlyAdmin = ReadConfigValue(lines, "OnlyAdmin") == "true";
  const std::string scope = ReadConfigValue(lines, "InstallScope");
  if (scope.empty() || EqualsIgnoringCase(scope, "machine"))
    InstallScope = TInstallScope::Machine;
  else if (EqualsIgnoringCase(scope, "user"))
    InstallScope = TInstallScope::User;
  else if (EqualsIgnoringCase(scope, "ask"))
    InstallScope = TInstallScope::Ask;
  else
    throw EConfigurationError(MessageOf(sconfiginstallscope, {scope}));
  // An installation for one user must never ask for administrator rights, and
  // one made elevated would land in the administrator's profile.
  if (OnlyAdmin && InstallScope != TInstallScope::Machine) throw EConfigurationError(MessageOf(sconfigonlyadmin));

  DefaultLauncherInstallDir = ReadConfigValue(lines, "DefaultLauncherInstallDir");
  if (DefaultLauncherInstallDir.empty())
    DefaultLauncherInstallDir = DefaultFolder(CSIDL_PROGRAM_FILES_ID, "program files", ProgramName);
  DefaultAppInstallDir = ReadConfigValue(lines, "DefaultAppInstallDir");
  if (DefaultAppInstallDir.empty())
    DefaultAppInstallDir = DefaultFolder(CSIDL_COMMON_APPDATA_ID, "common application data", ProgramName);

  IgnoreFiles = SplitDelimitedList(ReadConfigValue(lines, "IgnoreFiles"));
  ExecutableFiles = SplitDelimitedList(ReadConfigValue(lines, "ExecutableFiles"));

  BackgroundCheckMinutes = kDefaultBackgroundCheckMinutes;
  MaxBackgroundRate = kDefaultMaxBackgroundRate;
  // Each key is optional. A present value must be a nonnegative 32-bit integer: "-5" raises
  // EConfigurationError, and "abc" raises EConvertError from StrToInt.
  for (auto [name, field] : {std::pair{"BackgroundCheckMinutes", &BackgroundCheckMinutes},
                             std::pair{"MaxBackgroundRate", &MaxBackgroundRate}}) {
    const std::string value = ReadConfigValue(lines, name);
    if (value.empty()) continue;
    *field = StrToInt(value);
    if (*field < 0) throw EConfigurationError(MessageOf(sconfignegative, {name, value}));
  }

  // A key that does not read would leave the list unchecked: refused here.
  UpdatePublicKey.clear();
  const std::string publicKey = ReadConfigValue(lines, "UpdatePublicKey");
  // A value of only spaces and tabs counts as no key. Any other value is parsed and stored as
  // FormatMinisignPublicKey renders it, not as written.
  if (publicKey.find_first_not_of(" \t") != std::string::npos) {
    try {
      UpdatePublicKey = FormatMinisignPublicKey(ParseMinisignPublicKey(publicKey));
    } catch (const EMinisignFormat& e) {
      throw EConfigurationError("UpdatePublicKey: " + e.Said());
    }
  }
}

void TLauncherConfiguration::LoadFromFile(const std::string& fileName) {
  TUnEmbedder unEmbedder(fileName);
  const std::optional<std::vector<std::string>> lines = unEmbedder.ExtractText("launcher.conf");
  // Only launcher.conf is required; the pictures are read after the lines have loaded without
  // error.
  if (!lines) throw EConfigurationError(MessageOf(sconfignotfound, {fileName}));
  LoadFromLines(*lines);
  IconPicture = unEmbedder.ExtractPicture("icon.png");
  SplashPicture = unEmbedder.ExtractPicture("splash.png");
  WelcomePicture = unEmbedder.ExtractPicture("welcome.png");
}

void TLauncherConfiguration::LoadFromEmbedded() { LoadFromFile(ModuleFileName()); }

}  // namespace kiv
