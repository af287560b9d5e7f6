// A module as text, one line per item: the header, names, segments (class,
// size, alignment), externals with their imports, strings, publics, fixups,
// line numbers and exports. Data bytes are left out: the text shows the
// module's structure, which goldens compare.
#pragma once

#include <string>

#include "aot/omf/OmfReader.h"

namespace qvm::omf {

std::string dumpOmf(const OmfFile& file);

}  // namespace qvm::omf
