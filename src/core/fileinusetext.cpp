#include "core/fileinusetext.h"

#include "core/resources.h"

namespace kiv {

namespace {

// `pattern` with its first "%s" replaced by `first` and the next by
// `second`: a "%s" inside `first` (a file name may hold one) stays as it is.
std::string FormatTwo(const std::string& pattern, const std::string& first, const std::string& second) {
  const std::string::size_type at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + first + FormatStr(pattern.substr(at + 2), second);
}

}  // namespace

std::string FileInUseText(const EFileInUse& error) {
  if (!error.Holders().empty()) {
    std::string holders;
    for (const TFileHolder& holder : error.Holders()) {
      if (!holders.empty()) holders += ", ";
      holders += FormatTwo(sfileholder, holder.Name, std::to_string(holder.ProcessId));
    }
    return FormatTwo(sfileinuse, error.Path(), holders);
  }
  switch (error.Block()) {
    case TFileBlock::ReadOnly:
      return FormatStr(sfilereadonlyforeign, error.Path());
    case TFileBlock::Immutable:
      return FormatStr(sfileimmutable, error.Path());
    case TFileBlock::Unknown:
    case TFileBlock::InUse:
      break;
  }
  return FormatStr(sfilelocked, error.Path());
}

}  // namespace kiv
