// The natives of java.util.zip.ZipFile over the library's archives: an open
// archive and each entry are held by Java as longs (ZipArchive*, ZipEntry*).
// Entry data is handed out as stored; the Java side inflates it.
#include <cstring>

#include "platform/zip/JniEnv.h"
#include "platform/zip/ZipReader.h"

using zipjni::Env;
using zipjni::jboolean;
using zipjni::jint;
using zipjni::jlong;
using zipjni::jobject;

namespace {

// The handle is the pointer itself, with no check for 0 or for an archive already closed, so
// callers must pass only a handle that open returned and close has not yet taken.
ZipArchive* archiveOf(jlong handle) {
  return reinterpret_cast<ZipArchive*>(static_cast<intptr_t>(handle));
}
ZipEntry* entryOf(jlong handle) {
  return reinterpret_cast<ZipEntry*>(static_cast<intptr_t>(handle));
}

uint16_t u16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t u32(const uint8_t* p) {
  return static_cast<uint32_t>(u16(p)) | (static_cast<uint32_t>(u16(p + 2)) << 16);
}

// The text java gives for a defect the reader names; the reader's own text
// for the rest.
const char* javaText(const char* reason) {
  static constexpr const char* kTexts[][2] = {
      {"not a zip archive", "zip END header not found"},
      {"no end of central directory record", "zip END header not found"},
      {"cannot read the end of the archive", "zip END header not found"},
      {"central directory out of bounds", "invalid END header (bad central directory offset)"},
      {"cannot read the central directory", "invalid END header (bad central directory offset)"},
      {"bad central directory record", "invalid CEN header (bad signature)"},
      {"central directory truncated", "invalid CEN header (bad header size)"},
      {"entry data out of bounds", "invalid CEN header (bad local header offset)"},
      {"bad local header", "ZipFile invalid LOC header (bad signature)"},
      {"cannot read local header", "ZipFile invalid LOC header (bad signature)"},
  };
  // A null reason gets a general text. Reasons are matched by their exact wording, so rewording
  // one in the reader without changing this table makes the reader's own text reach Java.
  if (reason == nullptr) return "error in opening zip file";
  for (const auto& row : kTexts) {
    if (std::strcmp(row[0], reason) == 0) return row[1];
  }
  return reason;
}

// Null means that the array could not be created. A length of 0 gives an empty array, not null.
jobject bytesOf(Env* env, const uint8_t* bytes, int32_t length) {
  jobject array = env->newByteArray(length);
  if (array != nullptr && length > 0) env->setByteArrayRegion(array, 0, length, bytes);
  return array;
}

}  // namespace

ZIP_EXPORT void Java_java_util_zip_ZipFile_initIDs(Env*, jobject) {}

ZIP_EXPORT jlong Java_java_util_zip_ZipFile_open(Env* env, jobject, jobject name, jint, jlong,
                                                 jboolean) {
  const char* path = env->stringUTFChars(name);
  if (path == nullptr) return 0;
  const char* reason = nullptr;
  ZipArchive* archive = ZIP_Open(path, &reason);
  // The path can be released here: ZIP_Open keeps its own copy of it, and reason points to a
  // string literal, which outlives the archive that a failed open has already freed.
  env->releaseStringUTFChars(name, path);
  if (archive == nullptr) {
    env->raise("java/util/zip/ZipException", javaText(reason));
    return 0;
  }
  return reinterpret_cast<intptr_t>(archive);
}

ZIP_EXPORT jint Java_java_util_zip_ZipFile_getTotal(Env*, jobject, jlong zfile) {
  return archiveOf(zfile)->total;
}

ZIP_EXPORT jboolean Java_java_util_zip_ZipFile_startsWithLOC(Env*, jobject, jlong zfile) {
  return zipreader::startsWithLocalHeader(archiveOf(zfile)) ? 1 : 0;
}

// Looks the name up as raw bytes. The result is a new entry that Java must hand back through
// freeEntry, or 0 when nothing matches.
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getEntry(Env* env, jobject, jlong zfile, jobject name,
                                                     jboolean addSlash) {
  const jint length = env->arrayLength(name);
  // The spare room takes the slash added below. The search is given a length, so the bytes need no
  // terminator.
  char* bytes = static_cast<char*>(zipreader::allocate(static_cast<size_t>(length) + 2));
  if (bytes == nullptr) {
    env->raise("java/lang/OutOfMemoryError", nullptr);
    return 0;
  }
  env->getByteArrayRegion(name, 0, length, bytes);
  ZipEntry* entry = zipreader::findEntry(archiveOf(zfile), bytes, static_cast<size_t>(length));
  // The second try finds a directory asked for without its slash: "lib" misses, then "lib/"
  // matches. A name already ending in a slash is not tried again.
  if (entry == nullptr && addSlash && (length == 0 || bytes[length - 1] != '/')) {
    bytes[length] = '/';
    entry = zipreader::findEntry(archiveOf(zfile), bytes, static_cast<size_t>(length) + 1);
  }
  zipreader::release(bytes);
  return reinterpret_cast<intptr_t>(entry);
}

ZIP_EXPORT void Java_java_util_zip_ZipFile_freeEntry(Env*, jobject, jlong zfile, jlong zentry) {
  ZIP_FreeEntry(archiveOf(zfile), entryOf(zentry));
}

// Entries come in central directory order, from 0 to total - 1; another index gives 0. Each call
// allocates a separate entry to be freed.
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getNextEntry(Env*, jobject, jlong zfile, jint i) {
  return reinterpret_cast<intptr_t>(ZIP_GetNextEntry(archiveOf(zfile), i, nullptr, nullptr));
}

// Entries still held point back to this archive, and their central record lies in its memory, so
// after closing they may only be freed.
ZIP_EXPORT void Java_java_util_zip_ZipFile_close(Env*, jobject, jlong zfile) {
  ZIP_Close(archiveOf(zfile));
}

// Copies stored, possibly still compressed, bytes straight into the Java array. The range off to
// off + len is not checked here and must lie inside the array.
ZIP_EXPORT jint Java_java_util_zip_ZipFile_read(Env* env, jobject, jlong zfile, jlong zentry,
                                                jlong position, jobject b, jint off, jint len) {
  auto* bytes = static_cast<uint8_t*>(env->critical(b));
  if (bytes == nullptr) return -1;
  const int32_t n =
      zipreader::readStored(archiveOf(zfile), entryOf(zentry), position, bytes + off, len);
  // The critical access has to end before raise, because JNI forbids other JNI calls between
  // getting and releasing a critical array.
  env->releaseCritical(b, bytes);
  if (n < 0) {
    env->raise("java/util/zip/ZipException", javaText(archiveOf(zfile)->message));
    return -1;
  }
  // Zero bytes for a positive len means the position is at or past the end, which Java expects as
  // -1. With 100 stored bytes and len 50, position 80 returns 20 and position 100 returns -1; len
  // 0 returns 0.
  return n == 0 && len > 0 ? -1 : n;
}

ZIP_EXPORT jobject Java_java_util_zip_ZipFile_getCommentBytes(Env* env, jobject, jlong zfile) {
  int32_t length = 0;
  const uint8_t* comment = zipreader::archiveComment(archiveOf(zfile), &length);
  return comment == nullptr ? nullptr : bytesOf(env, comment, length);
}

// type 0: the name, 1: the extra field, 2: the comment; null when empty.
ZIP_EXPORT jobject Java_java_util_zip_ZipFile_getEntryBytes(Env* env, jobject, jlong zentry,
                                                            jint type) {
  const uint8_t* r = zipreader::centralRecord(entryOf(zentry));
  // The three parts follow the 46-byte fixed record back to back: with a 5-byte name and a 4-byte
  // extra field, the extra field starts at 51 and the comment at 55.
  const uint16_t nameLength = u16(r + 28), extraLength = u16(r + 30), commentLength = u16(r + 32);
  switch (type) {
    case 0:
      // Unlike the other two types, an empty name gives an empty array.
      return bytesOf(env, r + 46, nameLength);
    case 1:
      return extraLength == 0 ? nullptr : bytesOf(env, r + 46 + nameLength, extraLength);
    case 2:
      return commentLength == 0 ? nullptr
                                : bytesOf(env, r + 46 + nameLength + extraLength, commentLength);
    default:
      return nullptr;
  }
}

ZIP_EXPORT jint Java_java_util_zip_ZipFile_getEntryFlag(Env*, jobject, jlong zentry) {
  return entryOf(zentry)->flag;
}
ZIP_EXPORT jint Java_java_util_zip_ZipFile_getEntryMethod(Env*, jobject, jlong zentry) {
  return entryOf(zentry)->method;
}
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getEntrySize(Env*, jobject, jlong zentry) {
  // Already the 64-bit value when the central record deferred to a zip64 field, since makeEntry
  // resolves that.
  return entryOf(zentry)->size;
}
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getEntryCSize(Env*, jobject, jlong zentry) {
  return entryOf(zentry)->csize;
}
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getEntryCrc(Env*, jobject, jlong zentry) {
  return entryOf(zentry)->crc;
}
// The DOS time and date of the central record, date in the high half.
ZIP_EXPORT jlong Java_java_util_zip_ZipFile_getEntryTime(Env*, jobject, jlong zentry) {
  // The time is at offset 12 and the date at 14, so one 32-bit read joins them: time 0x6000 and
  // date 0x5821 give 0x58216000.
  return u32(zipreader::centralRecord(entryOf(zentry)) + 12);
}

// Gives the last failure recorded on the archive. A successful readStored leaves an older message
// in place, so a text here does not mean that the latest read failed.
ZIP_EXPORT jobject Java_java_util_zip_ZipFile_getZipMessage(Env* env, jobject, jlong zfile) {
  const char* message = archiveOf(zfile)->message;
  return message == nullptr ? nullptr : env->newStringUTF(javaText(message));
}
