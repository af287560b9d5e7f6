// The per-language blocks of the message catalogue, one source file each.
#pragma once

#include "uninstaller/util/MessageCatalogue.h"

namespace uninstaller::util {

#define UNINSTALLER_DECLARE_BLOCK(language)          \
  extern const MessageEntry k##language##Messages[]; \
  extern const std::size_t k##language##MessageCount;

UNINSTALLER_DECLARE_BLOCK(English)
UNINSTALLER_DECLARE_BLOCK(German)
UNINSTALLER_DECLARE_BLOCK(French)
UNINSTALLER_DECLARE_BLOCK(Japanese)
UNINSTALLER_DECLARE_BLOCK(Russian)
UNINSTALLER_DECLARE_BLOCK(Polish)
UNINSTALLER_DECLARE_BLOCK(Spanish)
UNINSTALLER_DECLARE_BLOCK(Italian)
UNINSTALLER_DECLARE_BLOCK(Brazilian)

#undef UNINSTALLER_DECLARE_BLOCK

}  // namespace uninstaller::util
