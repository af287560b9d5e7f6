/*
 * Numbers classes and makes method records on first use, both by the same scheme: a lock-free
 * look, then a second look under a lock, then creation. Class numbers live in a descriptor field
 * and in one growing table, so classNumber_plain maps class to number and classOf maps it back;
 * fieldID builds its codes on these numbers. Method records hang in block chains off the class
 * object, and methodID appends to them. Readers take no lock, so each new table, block or record
 * is filled first and then made visible by a release store.
 */
#include "runtime/jni/JniIds.h"

#include "runtime/errorhandling/Assert.h"
#include "runtime/errorhandling/report/ErrorOutput.h"
#include "runtime/excepts/StandardExceptions.h"
#include "runtime/jni/calls/JNIMetaCall.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/memory/gc/sections/GCSafe.h"
#include "runtime/os/CriticalSection.h"
#include "runtime/typedesc/TypeDesc.h"
#include "runtime/typedesc/classobj/ClassObject.h"
#include "runtime/util/rtalloc/RuntimeAllocator.h"

namespace qkrn::jni {

namespace {

using memory::rtalloc::RuntimeAllocator;
using typedesc::ClassOrInterfTypeDesc;

// Guards writes to table, capacity, nextNumber and the descriptors' jniTypeNum.
constinit os::CriticalSection numberingLock;
// One lock for the chains of all classes; it is held only while a record is looked up again or
// appended.
constinit os::CriticalSection methodIdLock;
// Read without the lock by classOf: a grown table is published after it is
// filled, and an old one is never freed.
constinit ClassOrInterfTypeDesc** table = nullptr;
// Entries in the current table. It is 0 until a table exists, which makes classNumber_plain create
// one on the first number.
constinit uint32_t capacity = 0;
// Starts at 1 because 0 in jniTypeNum means that the class has no number yet.
constinit uint32_t nextNumber = 1;

ClassOrInterfTypeDesc** newTable(uint32_t entries) noexcept {
  auto* t = static_cast<ClassOrInterfTypeDesc**>(
      RuntimeAllocator::checkedInstance.allocateWords(entries));
  if (t != nullptr) {
    for (uint32_t i = 0; i < entries; ++i) t[i] = nullptr;
  }
  return t;
}

// methodID uses the returned reference inside its GC-safe section too, so it relies on this word
// staying at its address.
uint64_t& chainHead(ClassOrInterfTypeDesc* td) noexcept {
  void* body = typedesc::classobj::ClassObject::fromReference(td->classObject);
  return typedesc::classobj::ClassObject::blockOf(body)->jniMethodIds;
}

// The static flag is part of the key along with the index. The acquire load of count pairs with
// the release store in methodID, so the records below n are complete.
JNIMethodDesc* findRecord(JNIMethodBlock* block, uint32_t index, bool isStatic) noexcept {
  for (; block != nullptr; block = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE)) {
    const uint32_t n = __atomic_load_n(&block->count, __ATOMIC_ACQUIRE);
    for (uint32_t i = 0; i < n; ++i) {
      JNIMethodDesc* r = &block->records[i];
      if (r->methodIndex == index && (r->isStatic != 0) == isStatic) return r;
    }
  }
  return nullptr;
}

}  // namespace

bool JniIds::init() noexcept {
  return true;
}

JNIMethodDesc* JniIds::methodID(thread::ExecEnv* ee, ClassOrInterfTypeDesc* td, uint32_t index,
                                bool isStatic) noexcept {
  uint64_t& head = chainHead(td);
  auto* first = reinterpret_cast<JNIMethodBlock*>(__atomic_load_n(&head, __ATOMIC_ACQUIRE));
  if (JNIMethodDesc* r = findRecord(first, index, isStatic)) return r;
  // Chosen before the lock is taken; a thread that then finds the record already made by another
  // drops this value.
  void* const accessor = ProfilingCalls::selectAccessor(td, index, isStatic);
  JNIMethodDesc* made = memory::gc::sections::runGCSafe([&]() -> JNIMethodDesc* {
    os::CriticalSectionGuard held(methodIdLock);
    auto* block = reinterpret_cast<JNIMethodBlock*>(__atomic_load_n(&head, __ATOMIC_ACQUIRE));
    // Another thread may have added the record between the first look and the lock; without this
    // second look one method could get two IDs.
    if (JNIMethodDesc* r = findRecord(block, index, isStatic)) return r;
    JNIMethodBlock* last = block;
    while (last != nullptr && last->next != nullptr) last = last->next;
    JNIMethodBlock* target = last;
    // Only the last block can have room, since blocks fill in order. A class's ninth record, for
    // example, finds count at 8 and opens a second block.
    if (target == nullptr || target->count == JNIMethodBlock::RECORDS) {
      target = static_cast<JNIMethodBlock*>(memory::HCA::allocate(sizeof(JNIMethodBlock)));
      if (target == nullptr) return nullptr;
      // The block is linked before its first record is written, so count must already be 0 and
      // next null for readers that reach it.
      target->count = 0;
      target->next = nullptr;
      if (last == nullptr) {
        __atomic_store_n(&head, reinterpret_cast<uint64_t>(target), __ATOMIC_RELEASE);
      } else {
        __atomic_store_n(&last->next, target, __ATOMIC_RELEASE);
      }
    }
    JNIMethodDesc* r = &target->records[target->count];
    r->accessor = accessor;
    r->td = td;
    // The index must fit in 16 bits, as findRecord compares this stored value with the full index.
    r->methodIndex = static_cast<uint16_t>(index);
    r->isStatic = isStatic ? 1 : 0;
    r->callCounter = 0;
    // Published only once complete.
    __atomic_store_n(&target->count, target->count + 1, __ATOMIC_RELEASE);
    return r;
  });
  // Raised only here, after the lock is released and the GC-safe section has ended.
  if (made == nullptr) {
    excepts::StandardExceptions::throwCode(ee, excepts::ExceptionCode::OutOfMemoryError);
  }
  return made;
}

bool JniIds::initNumbering() noexcept {
  os::CriticalSectionGuard held(numberingLock);
  if (table != nullptr) return true;
  ClassOrInterfTypeDesc** t = newTable(INITIAL_CAPACITY);
  if (t == nullptr) {
    errorhandling::report::ErrorOutput::printf(
        "Unable to allocate %d bytes for JNI types numeration.\n",
        static_cast<int>(INITIAL_CAPACITY * sizeof(void*)));
    return false;
  }
  __atomic_store_n(&table, t, __ATOMIC_RELEASE);
  capacity = INITIAL_CAPACITY;
  return true;
}

uint32_t JniIds::classNumber_plain(ClassOrInterfTypeDesc* td) noexcept {
  const uint16_t known = __atomic_load_n(&td->jniTypeNum, __ATOMIC_ACQUIRE);
  if (known != 0) return known;
  os::CriticalSectionGuard held(numberingLock);
  if (td->jniTypeNum != 0) return td->jniTypeNum;
  // The last number handed out is 0x7ffe, which fits the 15 bits that a field ID has for it.
  if (nextNumber >= MAX_NUMBER) {
    QKRN_RUNTIME_ERROR("Number of classes/interfaces used in JNI IDs exceeds %d",
                       static_cast<int>(MAX_NUMBER));
  }
  if (nextNumber >= capacity) {
    // Doubling from 4,096 reaches 32,768 entries at most, enough for every number below
    // MAX_NUMBER.
    const uint32_t grown = capacity == 0 ? INITIAL_CAPACITY : 2 * capacity;
    ClassOrInterfTypeDesc** t = newTable(grown);
    if (t == nullptr) {
      QKRN_OUT_OF_MEMORY("Unable to allocate %d bytes for JNI types numeration.",
                         static_cast<int>(grown * sizeof(void*)));
    }
    for (uint32_t i = 0; i < capacity; ++i) t[i] = table[i];
    // The old table stays: a reader may still hold it.
    __atomic_store_n(&table, t, __ATOMIC_RELEASE);
    capacity = grown;
  }
  const uint32_t number = nextNumber;
  // The entry is written before the number is released through the descriptor, so a thread that
  // reads the number there can look the class up.
  table[number] = td;
  __atomic_store_n(&nextNumber, number + 1, __ATOMIC_RELEASE);
  __atomic_store_n(&td->jniTypeNum, static_cast<uint16_t>(number), __ATOMIC_RELEASE);
  return number;
}

uint32_t JniIds::classNumber(ClassOrInterfTypeDesc* td) noexcept {
  if (td->jniTypeNum != 0) return td->jniTypeNum;
  return memory::gc::sections::runGCSafe([&] { return classNumber_plain(td); });
}

ClassOrInterfTypeDesc* JniIds::classOf(uint32_t number) noexcept {
  ClassOrInterfTypeDesc** t = __atomic_load_n(&table, __ATOMIC_ACQUIRE);
  if (t == nullptr || number == 0 || number >= __atomic_load_n(&nextNumber, __ATOMIC_ACQUIRE)) {
    return nullptr;
  }
  return t[number];
}

// Class 5, index 2, offset 0x10 gives 0x50310 for an instance field; a static field with the same
// class and index gives 0x58003. classNumber may enter a GC-safe section here when the class has
// no number yet.
uint64_t JniIds::fieldID(ClassOrInterfTypeDesc* td, uint32_t index, bool instance, uint32_t offset,
                         bool longInterface) noexcept {
  uint64_t id = uint64_t{classNumber(td)} << 16;
  if (longInterface) id |= LONG_INTERFACE;
  if (instance && offset <= 0xff && index + 1 <= 0x7f) {
    id |= (uint64_t{index + 1} << 8) | offset;
  } else {
    id |= LONG_FORM | ((index + 1) & 0x7fff);
  }
  return id;
}

}  // namespace qkrn::jni
