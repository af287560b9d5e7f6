/* A "java" library that lacks the strict tangent: the start must refuse it
 * with the missing symbol's name, not call through a null address. */
#include <math.h>

#define STANDIN_EXPORT __attribute__((visibility("default")))

STANDIN_EXPORT double jsin(double x) {
  return sin(x);
}
STANDIN_EXPORT double jcos(double x) {
  return cos(x);
}
