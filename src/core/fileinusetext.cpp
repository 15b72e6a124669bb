/*
 * Chooses the catalogue text for a blocked file: the named holders first, then the known block
 * reason, then the generic locked text.
 */
#include "core/fileinusetext.h"

#include "core/resources.h"

namespace kiv {

TMessage FileInUseText(const EFileInUse& error) {
  if (!error.Holders().empty()) {
    TMessage holders;
    for (const TFileHolder& holder : error.Holders()) {
      // Holders are joined with ", " in the order the error lists them, each formatted by
      // sfileholder from its name and process id.
      if (!holders.Empty()) holders += ", ";
      holders += MessageOf(sfileholder, {holder.Name, std::to_string(holder.ProcessId)});
    }
    return MessageOf(sfileinuse, {error.Path(), holders});
  }
  switch (error.Block()) {
    case TFileBlock::ReadOnly:
      return MessageOf(sfilereadonlyforeign, {error.Path()});
    case TFileBlock::Immutable:
      return MessageOf(sfileimmutable, {error.Path()});
    case TFileBlock::Unknown:
    case TFileBlock::InUse:
      break;
  }
  return MessageOf(sfilelocked, {error.Path()});
}

}  // namespace kiv
