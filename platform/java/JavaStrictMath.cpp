// The class library's "java" library (libjava.so). The natives of the class
// library are the kernel's own adapters: this library depends on libqkrn.so
// (DT_NEEDED), so the kernel's look-up of a native through this library's
// handle reaches them. It defines the strict sine, cosine and tangent that
// the kernel binds for compiled code's Math and StrictMath calls: the same
// routines, compiled from the same source, as StrictMath's natives.
#include "runtime/natives/java/lang/StrictMathRoutines.h"

#define QVM_JAVA_EXPORT __attribute__((visibility("default")))

extern "C" {

QVM_JAVA_EXPORT double jsin(double x) {
  return qkrn::natives::lang::strictmath::sin(x);
}
QVM_JAVA_EXPORT double jcos(double x) {
  return qkrn::natives::lang::strictmath::cos(x);
}
QVM_JAVA_EXPORT double jtan(double x) {
  return qkrn::natives::lang::strictmath::tan(x);
}
}
