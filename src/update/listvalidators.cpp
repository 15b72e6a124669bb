/*
 * Works with list validators at each step of a fetch. ValidatorsOfAnswer keeps only the headers of
 * an answer that the age rule allows. WriteListValidators stores them together with the list's
 * digest and source. ReadListValidators reads them back, and ListRequestHeaders turns them into
 * the conditions of the next request. Both reading paths go through ValueAfter, so a value holding
 * a control character counts as absent.
 */
#include "update/listvalidators.h"

#include <fstream>

#include "net/httpclient.h"
#include "platform/asciicase.h"
#include "platform/fspath.h"
#include "platform/sha1.h"
#include "update/trustedstate.h"
#include "update/wholefile.h"

namespace kiv {

namespace {

constexpr char kETag[] = "ETag:";
constexpr char kLastModified[] = "Last-Modified:";
constexpr char kList[] = "List:";
constexpr char kSource[] = "Source:";
constexpr char kDate[] = "Date:";

// The value after the name, trimmed; "" when it holds a control character.
std::string ValueAfter(const std::string& line, std::size_t nameSize) {
  // Skips the name, then trims spaces and tabs on both sides; "ETag:  \"x\" " gives "\"x\"", and a
  // line holding only the name gives "".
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
  std::string date;
  bool sawDate = false;
  for (const std::string& line : headers) {
    // Names match in any letter case, and only the first header of each kind counts; later
    // duplicates are ignored.
    if (validators.ETag.empty() && StartsWithIgnoringCase(line, kETag))
      validators.ETag = ValueAfter(line, sizeof(kETag) - 1);
    else if (validators.LastModified.empty() && StartsWithIgnoringCase(line, kLastModified))
      validators.LastModified = ValueAfter(line, sizeof(kLastModified) - 1);
    else if (!sawDate && StartsWithIgnoringCase(line, kDate)) {
      sawDate = true;
      date = ValueAfter(line, sizeof(kDate) - 1);
    }
  }
  // Without Last-Modified the result may hold only an ETag, or nothing at all.
  if (validators.LastModified.empty()) return validators;  // an entity tag alone is taken as sent
  // A server whose entity tag comes with a modification date may derive the
  // tag from that date (nginx does): both stand or fall with its age.
  const std::optional<std::int64_t> modified = ParseHTTPDate(validators.LastModified);
  const std::optional<std::int64_t> answered = ParseHTTPDate(date);
  // Last-Modified at 12:00:00 with Date at 12:00:59 is 59 seconds, below 60, so nothing is kept,
  // the ETag included. A missing or unparsable Date does the same.
  if (!modified || !answered || *answered - *modified < kStrongValidatorAgeSeconds) return TListValidators();
  return validators;
}

std::string ListValidatorsPath(const std::string& localDir) {
  return TrustedStateFile(localDir, kListValidatorsName);
}

// The URL enters the file only as a 40-digit hex digest.
std::string ListSourceOf(const std::string& listURL) { return SHA1ToHex(SHA1OfBuffer(listURL)); }

TListValidators ReadListValidators(const std::string& path) {
  TListValidators validators;
  std::ifstream file(Utf8Path(path), std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    // Exact-case prefixes, as WriteListValidators writes them; a repeated name keeps its last
    // line.
    if (line.rfind(kETag, 0) == 0) validators.ETag = ValueAfter(line, sizeof(kETag) - 1);
    if (line.rfind(kLastModified, 0) == 0) validators.LastModified = ValueAfter(line, sizeof(kLastModified) - 1);
    if (line.rfind(kList, 0) == 0) validators.ListDigest = ValueAfter(line, sizeof(kList) - 1);
    if (line.rfind(kSource, 0) == 0) validators.Source = ValueAfter(line, sizeof(kSource) - 1);
  }
  // bad() reports only a read failure. A missing file never opens, reads no line and leaves the
  // default validators.
  if (file.bad()) return TListValidators();
  return validators;
}

void WriteListValidators(const std::string& path, const TListValidators& validators) {
  std::string text;
  if (!validators.ETag.empty()) text += std::string(kETag) + ' ' + validators.ETag + '\n';
  if (!validators.LastModified.empty()) text += std::string(kLastModified) + ' ' + validators.LastModified + '\n';
  // List and Source are always written, even when empty, unlike the two validators.
  text += std::string(kList) + ' ' + validators.ListDigest + '\n';
  text += std::string(kSource) + ' ' + validators.Source + '\n';
  WriteWholeFile(path, text, ".kivtemp");
}

std::vector<std::string> ListRequestHeaders(const TListValidators& validators) {
  // With empty validators only these two lines go out, so the request is unconditional.
  std::vector<std::string> lines{"Cache-Control: no-cache", "Pragma: no-cache"};
  if (!validators.ETag.empty()) lines.push_back("If-None-Match: " + validators.ETag);
  if (!validators.LastModified.empty()) lines.push_back("If-Modified-Since: " + validators.LastModified);
  return lines;
}

}  // namespace kiv
