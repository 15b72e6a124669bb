#pragma once
// The facts of a file from its stat record, shared by the single-file reading
// and the folder listing. Only code under platform/posix includes this.

#include <sys/stat.h>

#include "platform/fileidentity.h"

namespace kiv {

void FactsFromStat(const struct stat& info, TFileFacts& facts);

}  // namespace kiv
