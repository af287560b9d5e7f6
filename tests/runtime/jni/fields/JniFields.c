/* The native side of JniFields.java: plain C against the JDK's jni.h, loaded
 * by System.loadLibrary. Every native looks its fields up by name and answers
 * what it read as text, so that java 17 and the kernel can be compared line
 * by line. */
#include <jni.h>
#include <stdio.h>
#include <string.h>

/* Backs the natives of the Java class JniFields, which JNI_OnLoad binds to the static functions
   here. Each native resolves field IDs by name and signature on every call, most of them through
   field, then reads or writes through the matching typed JNI call; no ID or reference is kept in C
   between calls. Answers are formatted into fixed stack buffers, with describe turning a reference
   into text, and handed back as new Java strings. Static fields are resolved on JniFields$Statics
   even where the access call is given another class. */
static jfieldID field(JNIEnv* env, jclass cls, const char* name, const char* suffix,
                      const char* sig, int isStatic) {
  /* Room for 63 characters of joined name; snprintf cuts a longer one, and the lookup would then
     ask for the cut name. "o" with suffix "Far" gives "oFar". */
  char full[64];
  snprintf(full, sizeof full, "%s%s", name, suffix);
  /* JNI keeps static and instance lookups apart, so the flag must match the field's declaration. A
     failed lookup gives NULL with an exception pending, and callers pass the result straight on,
     so every name and signature here must exist in the Java class. */
  return isStatic ? (*env)->GetStaticFieldID(env, cls, full, sig)
                  : (*env)->GetFieldID(env, cls, full, sig);
}

/* The object's text through its toString, "null" for null. */
static void describe(JNIEnv* env, jobject o, char* out, size_t size) {
  /* Must come first, because a method cannot be called on a null reference. */
  if (o == NULL) {
    snprintf(out, size, "null");
    return;
  }
  jclass object = (*env)->FindClass(env, "java/lang/Object");
  /* The ID is taken from Object, but CallObjectMethod dispatches on the object's own class, so an
     overriding toString is the one that runs. */
  jmethodID toString = (*env)->GetMethodID(env, object, "toString", "()Ljava/lang/String;");
  jstring s = (jstring)(*env)->CallObjectMethod(env, o, toString);
  const char* chars = (*env)->GetStringUTFChars(env, s, NULL);
  /* Copies at most size - 1 bytes, so long text is cut, and it must happen before the characters
     are released. */
  snprintf(out, size, "%s", chars);
  (*env)->ReleaseStringUTFChars(env, s, chars);
}

static jstring JNICALL readInstance(JNIEnv* env, jclass cls, jobject h, jstring suffixText) {
  (void)cls;
  jclass holder = (*env)->GetObjectClass(env, h);
  const char* suffix = (*env)->GetStringUTFChars(env, suffixText, NULL);
  jboolean z = (*env)->GetBooleanField(env, h, field(env, holder, "z", suffix, "Z", 0));
  jbyte b = (*env)->GetByteField(env, h, field(env, holder, "b", suffix, "B", 0));
  jchar c = (*env)->GetCharField(env, h, field(env, holder, "c", suffix, "C", 0));
  jshort s = (*env)->GetShortField(env, h, field(env, holder, "s", suffix, "S", 0));
  jint i = (*env)->GetIntField(env, h, field(env, holder, "i", suffix, "I", 0));
  jlong j = (*env)->GetLongField(env, h, field(env, holder, "j", suffix, "J", 0));
  jfloat f = (*env)->GetFloatField(env, h, field(env, holder, "f", suffix, "F", 0));
  jdouble d = (*env)->GetDoubleField(env, h, field(env, holder, "d", suffix, "D", 0));
  /* The last lookup that needs suffix; its characters may be released only after this. */
  jobject o =
      (*env)->GetObjectField(env, h, field(env, holder, "o", suffix, "Ljava/lang/Object;", 0));
  (*env)->ReleaseStringUTFChars(env, suffixText, suffix);
  char text[160];
  describe(env, o, text, sizeof text);
  char out[512];
  /* Nine and seventeen significant digits are enough to tell any two different finite floats or
     doubles apart, so a wrong bit shows in the text. The char is printed as its number, not as a
     character. */
  snprintf(out, sizeof out, "%d %d %d %d %d %lld %.9g %.17g %s", z, b, c, s, i, (long long)j,
           (double)f, d, text);
  return (*env)->NewStringUTF(env, out);
}

/* Derives every value from seed, with the casts narrowing where needed: seed 3 stores 1, -111,
   0xfff3, -3003, -300000021, -3000000000021, 0.375 and 3e300, while seed 4 makes the byte -148,
   which is stored as 108. The int product fits for seeds from -21 to 21. The object field is left
   alone. */
static void JNICALL writeInstance(JNIEnv* env, jclass cls, jobject h, jstring suffixText,
                                  jint seed) {
  (void)cls;
  jclass holder = (*env)->GetObjectClass(env, h);
  const char* suffix = (*env)->GetStringUTFChars(env, suffixText, NULL);
  (*env)->SetBooleanField(env, h, field(env, holder, "z", suffix, "Z", 0), (jboolean)(seed & 1));
  (*env)->SetByteField(env, h, field(env, holder, "b", suffix, "B", 0), (jbyte)(seed * -37));
  (*env)->SetCharField(env, h, field(env, holder, "c", suffix, "C", 0), (jchar)(0xfff0 + seed));
  (*env)->SetShortField(env, h, field(env, holder, "s", suffix, "S", 0), (jshort)(seed * -1001));
  (*env)->SetIntField(env, h, field(env, holder, "i", suffix, "I", 0), seed * -100000007);
  (*env)->SetLongField(env, h, field(env, holder, "j", suffix, "J", 0),
                       (jlong)seed * -1000000000007LL);
  (*env)->SetFloatField(env, h, field(env, holder, "f", suffix, "F", 0), (jfloat)seed / 8.0f);
  (*env)->SetDoubleField(env, h, field(env, holder, "d", suffix, "D", 0), seed * 1e300);
  (*env)->ReleaseStringUTFChars(env, suffixText, suffix);
}

static jclass staticsClass(JNIEnv* env) {
  return (*env)->FindClass(env, "JniFields$Statics");
}

/* The IDs come from staticsClass, but each Get call receives the caller's class. The values of
   Statics therefore appear only if the machine finds the field from the ID alone. */
static jstring JNICALL readStatics(JNIEnv* env, jclass cls, jclass unrelated) {
  (void)cls;
  jclass st = staticsClass(env);
  jboolean z = (*env)->GetStaticBooleanField(env, unrelated, field(env, st, "z", "", "Z", 1));
  jbyte b = (*env)->GetStaticByteField(env, unrelated, field(env, st, "b", "", "B", 1));
  jchar c = (*env)->GetStaticCharField(env, unrelated, field(env, st, "c", "", "C", 1));
  jshort s = (*env)->GetStaticShortField(env, unrelated, field(env, st, "s", "", "S", 1));
  jint i = (*env)->GetStaticIntField(env, unrelated, field(env, st, "i", "", "I", 1));
  jlong j = (*env)->GetStaticLongField(env, unrelated, field(env, st, "j", "", "J", 1));
  jfloat f = (*env)->GetStaticFloatField(env, unrelated, field(env, st, "f", "", "F", 1));
  jdouble d = (*env)->GetStaticDoubleField(env, unrelated, field(env, st, "d", "", "D", 1));
  jobject o = (*env)->GetStaticObjectField(env, unrelated,
                                           field(env, st, "o", "", "Ljava/lang/Object;", 1));
  char text[160];
  describe(env, o, text, sizeof text);
  char out[512];
  /* Same format and order as in readInstance, so both answers read alike. */
  snprintf(out, sizeof out, "%d %d %d %d %d %lld %.9g %.17g %s", z, b, c, s, i, (long long)j,
           (double)f, d, text);
  return (*env)->NewStringUTF(env, out);
}

/* Like readStatics, pairs IDs of Statics with the caller's class. Seed 3 stores 1, 75, 0x44,
   18000, 1200000003, 3 << 60, -3 and 1.0; seed 6 would turn the short's 36000 into -29536. The int
   product fits for seeds from -5 to 5. */
static void JNICALL writeStatics(JNIEnv* env, jclass cls, jclass unrelated, jint seed) {
  (void)cls;
  jclass st = staticsClass(env);
  (*env)->SetStaticBooleanField(env, unrelated, field(env, st, "z", "", "Z", 1),
                                (jboolean)(seed & 1));
  (*env)->SetStaticByteField(env, unrelated, field(env, st, "b", "", "B", 1), (jbyte)(seed * 25));
  (*env)->SetStaticCharField(env, unrelated, field(env, st, "c", "", "C", 1), (jchar)(0x41 + seed));
  (*env)->SetStaticShortField(env, unrelated, field(env, st, "s", "", "S", 1),
                              (jshort)(seed * 6000));
  (*env)->SetStaticIntField(env, unrelated, field(env, st, "i", "", "I", 1), seed * 400000001);
  (*env)->SetStaticLongField(env, unrelated, field(env, st, "j", "", "J", 1), (jlong)seed << 60);
  (*env)->SetStaticFloatField(env, unrelated, field(env, st, "f", "", "F", 1), -(jfloat)seed);
  (*env)->SetStaticDoubleField(env, unrelated, field(env, st, "d", "", "D", 1), seed / 3.0);
}

/* The field byte is 2 afterwards; GetBooleanField reads any non-zero byte as 1. */
static jint JNICALL booleanTwo(JNIEnv* env, jclass cls, jobject h) {
  (void)cls;
  jfieldID z = field(env, (*env)->GetObjectClass(env, h), "z", "", "Z", 0);
  (*env)->SetBooleanField(env, h, z, (jboolean)2);
  /* Returned as an int, so Java sees the exact number the machine gave. */
  return (*env)->GetBooleanField(env, h, z);
}

/* Rewrites each of four int fields to before * 1000 + k + 1, so that every field gets its own
   ending and a write landing in the wrong one shows. If w126 (k = 1) holds 7, it becomes 7002 and
   adds ", w126 7->7002". */
static jstring JNICALL wide(JNIEnv* env, jclass cls, jobject w) {
  (void)cls;
  jclass c = (*env)->GetObjectClass(env, w);
  static const char* names[] = {"w0", "w126", "w127", "w129"};
  char out[256] = "";
  for (int k = 0; k < 4; ++k) {
    jfieldID id = (*env)->GetFieldID(env, c, names[k], "I");
    jint before = (*env)->GetIntField(env, w, id);
    (*env)->SetIntField(env, w, id, before * 1000 + k + 1);
    char part[64];
    /* Reads the field again instead of printing the computed value, so the text shows what was
       really stored. */
    snprintf(part, sizeof part, "%s%s %d->%d", k ? ", " : "", names[k], before,
             (*env)->GetIntField(env, w, id));
    /* strncat's limit leaves out the terminator, hence the - 1. */
    strncat(out, part, sizeof out - strlen(out) - 1);
  }
  return (*env)->NewStringUTF(env, out);
}

/* Needs non-null shape and task fields in h, since a method is called on each. The two null
   answers are 1 only while o and the static shape are unset, and setReferences can fill both. */
static jstring JNICALL references(JNIEnv* env, jclass cls, jobject h, jobject shape, jobject task) {
  (void)cls;
  jclass holder = (*env)->GetObjectClass(env, h);
  /* GetFieldID also searches superclasses, so the object's own class is enough to find an
     inherited field. */
  jint baseInt = (*env)->GetIntField(env, h, (*env)->GetFieldID(env, holder, "baseInt", "I"));
  jobject gotShape =
      (*env)->GetObjectField(env, h, (*env)->GetFieldID(env, holder, "shape", "LJniFields$Shape;"));
  jobject gotTask = (*env)->GetObjectField(
      env, h, (*env)->GetFieldID(env, holder, "task", "Ljava/lang/Runnable;"));
  jobject none =
      (*env)->GetObjectField(env, h, (*env)->GetFieldID(env, holder, "o", "Ljava/lang/Object;"));
  jclass st = staticsClass(env);
  jobject staticShape =
      (*env)->GetStaticObjectField(env, st, field(env, st, "shape", "", "LJniFields$Shape;", 1));
  /* The method ID comes from the interface; the call must still reach the run of the task's own
     class. */
  jclass runnable = (*env)->FindClass(env, "java/lang/Runnable");
  (*env)->CallVoidMethod(env, gotTask, (*env)->GetMethodID(env, runnable, "run", "()V"));
  char name[64];
  jclass shapeClass = (*env)->FindClass(env, "JniFields$Shape");
  jstring n = (jstring)(*env)->CallObjectMethod(
      env, gotShape, (*env)->GetMethodID(env, shapeClass, "name", "()Ljava/lang/String;"));
  const char* chars = (*env)->GetStringUTFChars(env, n, NULL);
  snprintf(name, sizeof name, "%s", chars);
  (*env)->ReleaseStringUTFChars(env, n, chars);
  char out[256];
  /* References are compared with IsSameObject because two local references to one object may
     differ as pointers. A null field, however, comes back as plain NULL. */
  snprintf(out, sizeof out,
           "inherited %d, shape same %d (%s), task same %d, null field %d, "
           "static null %d",
           baseInt, (*env)->IsSameObject(env, gotShape, shape), name,
           (*env)->IsSameObject(env, gotTask, task), none == NULL, staticShape == NULL);
  return (*env)->NewStringUTF(env, out);
}

/* SetObjectField on a near and a far field and on an interface-typed one, and
 * SetStaticObjectField; null clears a field. */
static void JNICALL setReferences(JNIEnv* env, jclass cls, jobject h, jobject near, jobject far,
                                  jobject shape, jobject staticValue) {
  (void)cls;
  /* Leaves task null, so references cannot be used on this object until Java sets that field
     again. */
  jclass holder = (*env)->GetObjectClass(env, h);
  (*env)->SetObjectField(env, h, field(env, holder, "o", "", "Ljava/lang/Object;", 0), near);
  (*env)->SetObjectField(env, h, field(env, holder, "o", "Far", "Ljava/lang/Object;", 0), far);
  (*env)->SetObjectField(env, h, field(env, holder, "shape", "", "LJniFields$Shape;", 0), shape);
  (*env)->SetObjectField(env, h, field(env, holder, "task", "", "Ljava/lang/Runnable;", 0), NULL);
  /* From here the IDs belong to Statics while the class argument is the holder's, the same mix as
     in readStatics. The one shape goes into both the instance and the static field. */
  jclass st = staticsClass(env);
  (*env)->SetStaticObjectField(env, holder, field(env, st, "o", "", "Ljava/lang/Object;", 1),
                               staticValue);
  (*env)->SetStaticObjectField(env, holder, field(env, st, "shape", "", "LJniFields$Shape;", 1),
                               shape);
}

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved) {
  (void)reserved;
  JNIEnv* env;
  /* -1 is no JNI version, so returning it makes the library load fail. */
  if ((*vm)->GetEnv(vm, (void**)&env, JNI_VERSION_1_6) != JNI_OK) return -1;
  /* The natives are static functions, so this table is their only link to Java. Each descriptor
     must match both the Java declaration and the C parameters after env and cls; the void* casts
     keep the compiler from checking that. */
  static const JNINativeMethod methods[] = {
      {"readInstance", "(Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/String;",
       (void*)readInstance},
      {"writeInstance", "(Ljava/lang/Object;Ljava/lang/String;I)V", (void*)writeInstance},
      {"readStatics", "(Ljava/lang/Class;)Ljava/lang/String;", (void*)readStatics},
      {"writeStatics", "(Ljava/lang/Class;I)V", (void*)writeStatics},
      {"booleanTwo", "(Ljava/lang/Object;)I", (void*)booleanTwo},
      {"wide", "(Ljava/lang/Object;)Ljava/lang/String;", (void*)wide},
      {"references", "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/String;",
       (void*)references},
      {"setReferences",
       "(Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;Ljava/lang/Object;"
       "Ljava/lang/Object;)V",
       (void*)setReferences},
  };
  jclass cls = (*env)->FindClass(env, "JniFields");
  if (cls == NULL) return -1;
  /* The count is taken from the table, so a new row is registered without further change. */
  if ((*env)->RegisterNatives(env, cls, methods, sizeof methods / sizeof methods[0]) != 0)
    return -1;
  return JNI_VERSION_1_6;
}
