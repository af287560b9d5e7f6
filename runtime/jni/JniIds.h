// JNI class numbers and field IDs. Every class named by a member ID gets a
// JNI class number (kept in its descriptor's `jniTypeNum` and in a global
// table, handed out from 1 in order, at most 32,766 of them), so that a
// field ID can be a 32-bit code that the field functions decode without a
// lookup:
//   bits 16-30  the declaring class's number;
//   bit 31      the field's long-interface flag;
//   short form (bit 15 clear), for an instance field whose index + 1 is at
//               most 127 and whose byte offset is at most 255: bits 8-14 =
//               index + 1, bits 0-7 = the byte offset;
//   long form (bit 15 set), every static field and the other instance
//               fields: bits 0-14 = index + 1.
// A field ID is never 0.
//
// A method ID is the address of a permanent 24-byte JNIMethodDesc whose
// first word is the routine of the method's variadic call. The records live
// in blocks of eight chained from the class object; a record never moves and
// is never freed, so one method always has one ID.
#pragma once

#include <cstdint>

namespace qkrn::thread {
struct ExecEnv;
}

namespace qkrn::typedesc {
struct ClassOrInterfTypeDesc;
}

namespace qkrn::jni {

struct JNIMethodDesc {
  void* accessor;  // the variadic-call routine of the method's return type
  typedesc::ClassOrInterfTypeDesc* td;
  uint16_t methodIndex;
  uint8_t isStatic;
  uint8_t callCounter;  // raised per variadic call up to 10; nothing reads it
};
static_assert(sizeof(JNIMethodDesc) == 24);

// Eight records, published by the count (lock-free readers see only
// complete records).
struct JNIMethodBlock {
  static constexpr uint32_t RECORDS = 8;
  uint32_t count;
  JNIMethodDesc records[RECORDS];
  JNIMethodBlock* next;
};

struct JniIds {
  static constexpr uint32_t INITIAL_CAPACITY = 4096;
  static constexpr uint32_t MAX_NUMBER = 0x7fff;
  static constexpr uint32_t LONG_FORM = 0x8000;
  static constexpr uint32_t LONG_INTERFACE = 0x80000000u;

  // Core initialisation, early: the method-ID lock (static data, ready at
  // load; kept as the start-up step).
  static bool init() noexcept;
  // Core initialisation: the numbering table of 4,096 entries. False after
  // "Unable to allocate %d bytes for JNI types numeration." when it cannot
  // be had. Numbering without it makes the table on first use.
  static bool initNumbering() noexcept;

  // The class's number, assigned on first use under the numbering lock
  // (taken GC-safe); past 32,766 classes the fatal "Number of
  // classes/interfaces used in JNI IDs exceeds %d".
  static uint32_t classNumber(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The same for callers that are already GC-safe.
  static uint32_t classNumber_plain(typedesc::ClassOrInterfTypeDesc* td) noexcept;
  // The class of a number (null for 0 or one never handed out).
  static typedesc::ClassOrInterfTypeDesc* classOf(uint32_t number) noexcept;

  static uint64_t fieldID(typedesc::ClassOrInterfTypeDesc* td, uint32_t index, bool instance,
                          uint32_t offset, bool longInterface) noexcept;

  // The method's ID: the record of (index, static flag) in the class's
  // blocks, made under the method-ID lock when there is none (its accessor
  // chosen by the method's return type). Null with OutOfMemoryError pending
  // on `ee` when no block can be had.
  static JNIMethodDesc* methodID(thread::ExecEnv* ee, typedesc::ClassOrInterfTypeDesc* td,
                                 uint32_t index, bool isStatic) noexcept;

  // ---- Field-ID decoders ----
  static bool isLongForm(uint64_t id) noexcept { return (id & LONG_FORM) != 0; }
  static bool isLongInterface(uint64_t id) noexcept { return (id & LONG_INTERFACE) != 0; }
  static uint32_t fieldIndex(uint64_t id) noexcept {
    return isLongForm(id) ? static_cast<uint32_t>(id & 0x7fff) - 1
                          : static_cast<uint32_t>((id >> 8) & 0x7f) - 1;
  }
  // The byte offset of a short-form ID (a long-form one asks its class).
  static uint32_t shortOffset(uint64_t id) noexcept { return static_cast<uint32_t>(id & 0xff); }
  static typedesc::ClassOrInterfTypeDesc* fieldClass(uint64_t id) noexcept {
    return classOf(static_cast<uint32_t>((id >> 16) & 0x7fff));
  }
};

}  // namespace qkrn::jni
