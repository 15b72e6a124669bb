#pragma once
// What the user is told about a client file that another program, or the
// file's attributes, kept from being replaced or deleted.

#include <string>

#include "platform/fileinuse.h"

namespace kiv {

// The catalogue's text for `error`: the file and what holds it when the
// system could tell (sfileinuse), otherwise why it stays when that is known
// (sfilereadonlyforeign, sfileimmutable), otherwise sfilelocked.
TMessage FileInUseText(const EFileInUse& error);

}  // namespace kiv
