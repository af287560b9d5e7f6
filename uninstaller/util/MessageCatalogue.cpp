/*
 * Binds each language's block of numbered texts to its message base, the key by which lookup code
 * picks the block to search.
 */
#include "uninstaller/util/MessageCatalogue.h"

#include "uninstaller/util/MessageCatalogueBlocks.h"

namespace uninstaller::util {

const MessageBlock kMessageBlocks[] = {
    {1000, kEnglishMessages, kEnglishMessageCount},
    {2000, kGermanMessages, kGermanMessageCount},
    {4000, kFrenchMessages, kFrenchMessageCount},
    {5000, kJapaneseMessages, kJapaneseMessageCount},
    {3000, kRussianMessages, kRussianMessageCount},
    {6000, kPolishMessages, kPolishMessageCount},
    {7000, kSpanishMessages, kSpanishMessageCount},
    {8000, kItalianMessages, kItalianMessageCount},
    {9000, kBrazilianMessages, kBrazilianMessageCount},
};
// Counted here because other files see the array without its size; a new row is counted
// automatically.
const std::size_t kMessageBlockCount = sizeof(kMessageBlocks) / sizeof(kMessageBlocks[0]);

}  // namespace uninstaller::util
