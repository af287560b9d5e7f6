/* A second library with get_x of a.b.U, for linking again after the
 * natives were unregistered; it has no load hook. */
#include "a_b_U.h"

JNIEXPORT void JNICALL Java_a_b_U_get_1x(JNIEnv* env, jobject self) {
  (void)env;
  (void)self;
}
