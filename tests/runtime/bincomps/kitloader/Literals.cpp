// What a compiled component with class names and string literals carries,
// stored masked with the component's name key 0x5A: two chained types
// tables that both list u.A (so a descriptor is met twice), the class blocks
// (descriptor, then its name) and one char[] of literal characters with room
// for its header in front. The start-up code finds them through
// VR_TypesTable and the VR_*JavaString* symbols.
#include <cstddef>
#include <cstdint>

#include "runtime/common/ComponentDescriptor.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/TypesTable.h"

namespace kitloader {

using qkrn::typedesc::ClassOrInterfTypeDesc;

constexpr uint8_t kKey = 0x5A;

// Every byte other than 0 and the key exclusive-or the key.
constexpr char masked(char c) {
  const auto b = static_cast<uint8_t>(c);
  return static_cast<char>(b == 0 || b == kKey ? b : b ^ kKey);
}

struct ClassBlock {
  ClassOrInterfTypeDesc td;
  char name[16];
};

static_assert(sizeof(ClassBlock) == sizeof(ClassOrInterfTypeDesc) + 16);

constexpr ClassBlock makeClass(const char* plain, uint16_t tag) {
  ClassBlock b{};
  b.td.tag = tag;
  b.td.magic = qkrn::typedesc::TD_MAGIC;
  b.td.name = static_cast<int32_t>(sizeof(ClassOrInterfTypeDesc));  // the name follows
  b.td.modifiers = 0x1;                                             // public
  for (int i = 0; plain[i] != 0; ++i) b.name[i] = masked(plain[i]);
  return b;
}

// A types table: its header, then its entries (the table's address).
struct Table {
  uint32_t tableBase;
  uint32_t totalTDs;
  const void* nextTable;
  uint32_t initialized;
  uint32_t arraysBase, arraysNum, importedBase, importedNum, exportedBase, exportedNum;
  uint32_t filler1;
  uint64_t hashIndex;
  uint32_t absentBase, absentNum;
  uint64_t absentTypesTable;
  uint32_t filler2;
  uint32_t magic;
  const ClassOrInterfTypeDesc* entries[2];
};
static_assert(offsetof(Table, entries) == sizeof(qkrn::typedesc::TypesTableHeader));
static_assert(offsetof(Table, exportedNum) ==
              offsetof(qkrn::typedesc::TypesTableHeader, exportedNum));
static_assert(offsetof(Table, nextTable) == offsetof(qkrn::typedesc::TypesTableHeader, nextTable));

// A char[] of literal characters: 16 bytes that its header grows into, the
// array header (length at 16) and the characters, each byte masked.
struct LiteralChars {
  uint8_t front[16];
  uint64_t lockWord;
  uint64_t bundle;
  uint32_t length;
  uint32_t filler;
  uint64_t elemType;
  uint16_t chars[8];
};

constexpr LiteralChars makeChars(const char* plain) {
  LiteralChars c{};
  uint32_t n = 0;
  for (; plain[n] != 0; ++n) {
    c.chars[n] = static_cast<uint16_t>(static_cast<uint8_t>(plain[n]) ^ (kKey * 0x0101));
  }
  c.length = n;
  return c;
}

}  // namespace kitloader

using kitloader::ClassBlock;
using kitloader::LiteralChars;
using kitloader::Table;

extern "C" {
__attribute__((visibility("hidden"))) ClassBlock kit_class_a = kitloader::makeClass("u.A", 3);
__attribute__((visibility("hidden"))) ClassBlock kit_class_b = kitloader::makeClass("u.B", 4);
__attribute__((visibility("hidden"))) ClassBlock kit_class_c = kitloader::makeClass("u.sub.Cee", 3);
__attribute__((visibility("hidden")))
Table kit_types_second = {50,
                          2,
                          nullptr,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          2,
                          0,
                          0,
                          0,
                          0,
                          0,
                          0,
                          qkrn::typedesc::TypesTableHeader::MAGIC,
                          {&kit_class_c.td, &kit_class_a.td}};
__attribute__((visibility("hidden")))
Table kit_types_first = {0,
                         2,
                         &kit_types_second.entries,
                         0,
                         0,
                         0,
                         0,
                         0,
                         0,
                         2,
                         0,
                         0,
                         0,
                         0,
                         0,
                         0,
                         qkrn::typedesc::TypesTableHeader::MAGIC,
                         {&kit_class_a.td, &kit_class_b.td}};
__attribute__((visibility("hidden"), aligned(16))) LiteralChars kit_literal_chars =
    kitloader::makeChars("hello");
__attribute__((visibility("hidden"))) uint64_t VR_GlobalJavaStrings[1];
__attribute__((visibility("hidden"))) uint32_t VR_GlobalJavaStringsInfo[3] = {0, 0, 5};
}

// The table's address is its first entry; the array's is its header.
asm(".globl VR_TypesTable\n.hidden VR_TypesTable\n.set VR_TypesTable, kit_types_first + 80\n"
    ".globl VR_JavaStringChars\n.hidden VR_JavaStringChars\n"
    ".set VR_JavaStringChars, kit_literal_chars + 16\n");
