#include "update/listvalidators.h"

#include <cerrno>
#include <fstream>

#include "platform/asciicase.h"
#include "platform/fileops.h"
#include "platform/fileretry.h"
#include "platform/fspath.h"
#include "platform/oserror.h"

namespace kiv {

namespace {

constexpr char kETag[] = "ETag:";
constexpr char kLastModified[] = "Last-Modified:";
constexpr char kList[] = "List:";

// The value after the name, trimmed; "" when it holds a control character.
std::string ValueAfter(const std::string& line, std::size_t nameSize) {
  const std::size_t begin = line.find_first_not_of(" \t", nameSize);
  if (begin == std::string::npos) return std::string();
  std::string value = line.substr(begin, line.find_last_not_of(" \t") + 1 - begin);
  for (const char c : value)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return std::string();
  return value;
}

}  // namespace

TListValidators ValidatorsOfAnswer(const std::vector<std::string>& headers) {
  TListValidators validators;
  for (const std::string& line : headers) {
    if (validators.ETag.empty() && StartsWithIgnoringCase(line, kETag))
      validators.ETag = ValueAfter(line, sizeof(kETag) - 1);
    else if (validators.LastModified.empty() && StartsWithIgnoringCase(line, kLastModified))
      validators.LastModified = ValueAfter(line, sizeof(kLastModified) - 1);
  }
  return validators;
}

TListValidators ReadListValidators(const std::string& path) {
  TListValidators validators;
  std::ifstream file(Utf8Path(path), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind(kETag, 0) == 0) validators.ETag = ValueAfter(line, sizeof(kETag) - 1);
    if (line.rfind(kLastModified, 0) == 0) validators.LastModified = ValueAfter(line, sizeof(kLastModified) - 1);
    if (line.rfind(kList, 0) == 0) validators.ListDigest = ValueAfter(line, sizeof(kList) - 1);
  }
  if (file.bad()) return TListValidators();
  return validators;
}

void WriteListValidators(const std::string& path, const TListValidators& validators) {
  const std::string temporary = path + ".kivtemp";
  {
    std::ofstream file(Utf8Path(temporary), std::ios::binary | std::ios::trunc);
    if (validators.ETag.size()) file << kETag << ' ' << validators.ETag << '\n';
    if (validators.LastModified.size()) file << kLastModified << ' ' << validators.LastModified << '\n';
    file << kList << ' ' << validators.ListDigest << '\n';
    file.close();
    if (!file) {
      unsigned long code = 0;
      TryDeleteFile(temporary, code);
      RaiseOSError("Cannot write \"" + temporary + "\"", errno ? static_cast<unsigned long>(errno) : 5);
    }
  }
  try {
    MoveFileReplacing(temporary, path);
  } catch (...) {
    unsigned long code = 0;
    TryDeleteFile(temporary, code);
    throw;
  }
}

std::vector<std::string> ListRequestHeaders(const TListValidators& validators) {
  std::vector<std::string> lines{"Cache-Control: no-cache", "Pragma: no-cache"};
  if (!validators.ETag.empty()) lines.push_back("If-None-Match: " + validators.ETag);
  if (!validators.LastModified.empty()) lines.push_back("If-Modified-Since: " + validators.LastModified);
  return lines;
}

}  // namespace kiv
