// The virtual machine's own exceptions by number: an ExceptionCode names the
// class that StandardExceptions creates (java.lang unless the name says
// otherwise).
#pragma once

#include <cstdint>

namespace qkrn::excepts {

// The numbers run without a gap from 0 to 49 and say nothing about the class hierarchy: Error is
// 6, yet its subclass StackOverflowError is 0, so a range test cannot tell errors from exceptions.
// The fixed int32_t type matches the plain int32_t code that ExceptionHandling_standardException
// receives and casts. Throwable has no enumerator; the class table uses -1 for it.
enum class ExceptionCode : int32_t {
  StackOverflowError = 0,
  ArithmeticException = 1,
  NullPointerException = 2,
  ArrayStoreException = 3,
  ArrayIndexOutOfBoundsException = 4,
  IllegalMonitorStateException = 5,
  Error = 6,
  LinkageError = 7,
  ClassCircularityError = 8,
  ClassFormatError = 9,
  UnsupportedClassVersionError = 10,
  ExceptionInInitializerError = 11,
  IncompatibleClassChangeError = 12,
  AbstractMethodError = 13,
  IllegalAccessError = 14,
  InstantiationError = 15,
  NoSuchFieldError = 16,
  NoSuchMethodError = 17,
  NoClassDefFoundError = 18,
  UnsatisfiedLinkError = 19,
  VerifyError = 20,
  VirtualMachineError = 21,  // abstract: never created
  InternalError = 22,
  OutOfMemoryError = 23,
  UnknownError = 24,
  Exception = 25,
  ClassNotFoundException = 26,
  CloneNotSupportedException = 27,
  IllegalAccessException = 28,
  InstantiationException = 29,
  InterruptedException = 30,
  NoSuchMethodException = 31,
  NoSuchFieldException = 32,
  RuntimeException = 33,
  ClassCastException = 34,
  IllegalArgumentException = 35,
  IllegalThreadStateException = 36,
  NumberFormatException = 37,
  IndexOutOfBoundsException = 38,
  StringIndexOutOfBoundsException = 39,
  NegativeArraySizeException = 40,
  IllegalStateException = 41,
  SecurityException = 42,
  ThreadDeath = 43,
  IOException = 44,             // java.io
  UTFDataFormatException = 45,  // java.io
  SyncFailedException = 46,     // java.io
  InterruptedIOException = 47,  // java.io
  ZipException = 48,            // java.util.zip
  DataFormatException = 49,     // java.util.zip
};

// One more than the highest enumerator, DataFormatException at 49, so a code is valid when it is
// at least 0 and below 50. It is written by hand: adding an enumerator 50 means raising this to
// 51.
inline constexpr int32_t kExceptionCodeCount = 50;

}  // namespace qkrn::excepts
