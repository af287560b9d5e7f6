/* The class library's "java" library as the tests stage it: one native of
 * a.b.U that it answers before any loader's library. */
#include "a_b_U.h"

JNIEXPORT void JNICALL Java_a_b_U_plain(JNIEnv* env, jclass cls) {
  (void)env;
  (void)cls;
}
