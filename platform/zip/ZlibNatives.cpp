// The natives of java.util.zip's checksums and zlib streams: CRC32, Adler32,
// Inflater and Deflater. A stream is a z_stream allocated through the
// kernel's counted allocator; Java holds its address as a long. Inflater and
// Deflater keep their input (buf, off, len) and their state flags in fields
// the natives read and write.
#include <zlib.h>

#include <cstring>

#include "platform/zip/JniEnv.h"
#include "platform/zip/ZipReader.h"

using zipjni::Env;
using zipjni::jboolean;
using zipjni::jfieldID;
using zipjni::jint;
using zipjni::jlong;
using zipjni::jobject;

namespace {

// The product is taken in size_t, so a large items-times-size request is not computed in the
// narrower uInt. A null result goes back to zlib, which reports it as Z_MEM_ERROR, and initFailed
// or the stream calls turn that into a Java error.
voidpf zlibAlloc(voidpf, uInt items, uInt size) {
  return zipreader::allocate(static_cast<size_t>(items) * size);
}
// Counterpart of zlibAlloc: both sides must use the same allocator, since zlib returns here
// exactly the blocks it got there.
void zlibFree(voidpf, voidpf block) {
  zipreader::release(block);
}

// The address must be one that an init native returned and the matching end native has not yet
// released; nothing is checked here.
z_stream* streamOf(jlong address) {
  return reinterpret_cast<z_stream*>(static_cast<intptr_t>(address));
}

// Gives a zeroed stream with the allocator hooks in place, or null with OutOfMemoryError raised.
// The caller must still run inflateInit2 or deflateInit2 on it.
z_stream* newStream(Env* env) {
  auto* z = static_cast<z_stream*>(zipreader::allocate(sizeof(z_stream)));
  if (z == nullptr) {
    env->raise("java/lang/OutOfMemoryError", nullptr);
    return nullptr;
  }
  std::memset(z, 0, sizeof(z_stream));
  // The hooks must be set before the init call: zlib replaces a null zalloc or zfree with its own
  // default, and the stream's memory would then bypass the kernel's count.
  z->zalloc = zlibAlloc;
  z->zfree = zlibFree;
  return z;
}

// The answer of a failed init: the stream is freed and the error raised.
jlong initFailed(Env* env, z_stream* z, int status) {
  // Taken from the stream while it still exists; the stream itself is released only after the
  // error is raised.
  const char* message = z->msg;
  if (status == Z_MEM_ERROR) {
    env->raise("java/lang/OutOfMemoryError", nullptr);
  } else if (status == Z_STREAM_ERROR) {
    // zlib answers Z_STREAM_ERROR for parameters out of range, for example a compression level of
    // 10.
    env->raise("java/lang/IllegalArgumentException", nullptr);
  } else {
    env->raise("java/lang/InternalError", message);
  }
  zipreader::release(z);
  return 0;
}

uint32_t checksum(bool crc, uint32_t value, const uint8_t* bytes, size_t length) {
  return static_cast<uint32_t>(crc ? crc32(value, bytes, static_cast<uInt>(length))
                                   : adler32(value, bytes, static_cast<uInt>(length)));
}

// Shared by CRC32 and Adler32. An empty or negative length, or an array that cannot be pinned,
// leaves the running checksum as it was. The jint carries the 32 bits of the unsigned value, so a
// checksum of 0x80000000 or more appears negative in Java.
jint updateBytes(Env* env, bool crc, jint value, jobject array, jint off, jint len) {
  if (len <= 0) return value;
  auto* bytes = static_cast<uint8_t*>(env->critical(array));
  if (bytes == nullptr) return value;
  const uint32_t result =
      checksum(crc, static_cast<uint32_t>(value), bytes + off, static_cast<size_t>(len));
  env->releaseCritical(array, bytes);
  return static_cast<jint>(result);
}

// The input fields of an Inflater or a Deflater.
struct InputFields {
  jfieldID buf, off, len;
};

// The input window of a stream object as the fields give it, pinned while
// zlib runs.
struct PinnedInput {
  // The offset and length are copies of the fields, so they stay usable after unpin, and consume
  // relies on that. bytes is null when there is no array, when the length is not positive, or when
  // pinning failed.
  Env* env;
  jobject array;
  uint8_t* bytes;
  jint off, len;

  PinnedInput(Env* e, jobject self, const InputFields& f)
      : env(e),
        array(e->objectField(self, f.buf)),
        bytes(nullptr),
        off(e->intField(self, f.off)),
        len(e->intField(self, f.len)) {
    if (array != nullptr && len > 0) bytes = static_cast<uint8_t*>(env->critical(array));
  }
  // The array reference is dropped only after the critical access has ended, as releaseCritical
  // still needs it. This also covers the early returns of the callers.
  ~PinnedInput() {
    unpin();
    if (array != nullptr) env->deleteLocalRef(array);
  }
  // Ends the critical access, before any other JNI call.
  void unpin() {
    if (bytes != nullptr) env->releaseCritical(array, bytes);
    // Cleared so that the destructor's second call does nothing after an explicit unpin.
    bytes = nullptr;
  }
  uint8_t* start() const { return bytes == nullptr ? nullptr : bytes + off; }
};

// Filled by the two initIDs natives, which must run before inflateBytes or deflateBytes uses any
// of these.
InputFields inflaterInput, deflaterInput;
jfieldID inflaterFinished, inflaterNeedDict;
jfieldID deflaterLevel, deflaterStrategy, deflaterSetParams, deflaterFinish, deflaterFinished;

// Moves the input window past what zlib consumed (the arrays unpinned).
void consume(Env* env, jobject self, const InputFields& f, const PinnedInput& in, jint remaining) {
  // With off 10, len 100 and 30 bytes remaining, zlib took 70, so the fields become off 80 and len
  // 30.
  env->setIntField(self, f.off, in.off + (in.len - remaining));
  env->setIntField(self, f.len, remaining);
}

}  // namespace

// --- CRC32 and Adler32 -----------------------------------------------------

ZIP_EXPORT jint Java_java_util_zip_CRC32_update(Env*, jobject, jint crc, jint b) {
  // Only the low eight bits count: 0x141 is summed as 0x41.
  const uint8_t byte = static_cast<uint8_t>(b);
  return static_cast<jint>(checksum(true, static_cast<uint32_t>(crc), &byte, 1));
}

ZIP_EXPORT jint Java_java_util_zip_CRC32_updateBytes(Env* env, jobject, jint crc, jobject b,
                                                     jint off, jint len) {
  return updateBytes(env, true, crc, b, off, len);
}

ZIP_EXPORT jint Java_java_util_zip_Adler32_update(Env*, jobject, jint adler, jint b) {
  const uint8_t byte = static_cast<uint8_t>(b);
  return static_cast<jint>(checksum(false, static_cast<uint32_t>(adler), &byte, 1));
}

ZIP_EXPORT jint Java_java_util_zip_Adler32_updateBytes(Env* env, jobject, jint adler, jobject b,
                                                       jint off, jint len) {
  return updateBytes(env, false, adler, b, off, len);
}

// --- Inflater --------------------------------------------------------------

ZIP_EXPORT void Java_java_util_zip_Inflater_initIDs(Env* env, jobject cls) {
  inflaterInput.buf = env->fieldID(cls, "buf", "[B");
  inflaterInput.off = env->fieldID(cls, "off", "I");
  inflaterInput.len = env->fieldID(cls, "len", "I");
  inflaterFinished = env->fieldID(cls, "finished", "Z");
  inflaterNeedDict = env->fieldID(cls, "needDict", "Z");
}

ZIP_EXPORT jlong Java_java_util_zip_Inflater_init(Env* env, jobject, jboolean nowrap) {
  z_stream* z = newStream(env);
  if (z == nullptr) return 0;
  // Negative window bits make zlib expect raw deflate data, without the zlib header and the
  // Adler-32 trailer.
  const int status = inflateInit2(z, nowrap ? -MAX_WBITS : MAX_WBITS);
  if (status != Z_OK) return initFailed(env, z, status);
  return reinterpret_cast<intptr_t>(z);
}

ZIP_EXPORT void Java_java_util_zip_Inflater_setDictionary(Env* env, jobject, jlong address,
                                                          jobject b, jint off, jint len) {
  auto* bytes = static_cast<uint8_t*>(env->critical(b));
  if (bytes == nullptr) return;
  z_stream* z = streamOf(address);
  const int status = inflateSetDictionary(z, bytes + off, static_cast<uInt>(len));
  env->releaseCritical(b, bytes);
  // Z_DATA_ERROR means the dictionary's Adler-32 is not the one the stream asked for;
  // Z_STREAM_ERROR means the stream is not in a state to take one. Both are reported as a bad
  // argument, after the array has been released.
  if (status == Z_STREAM_ERROR || status == Z_DATA_ERROR) {
    env->raise("java/lang/IllegalArgumentException", z->msg);
  } else if (status != Z_OK) {
    env->raise("java/lang/InternalError", z->msg);
  }
}

// Runs one inflate step from the input window into b and returns the number of bytes written. The
// inner block confines the pinned arrays, so the flags are set and the exceptions raised only once
// both are released.
ZIP_EXPORT jint Java_java_util_zip_Inflater_inflateBytes(Env* env, jobject self, jlong address,
                                                         jobject b, jint off, jint len) {
  z_stream* z = streamOf(address);
  int status;
  jint produced = 0;
  {
    PinnedInput in(env, self, inflaterInput);
    auto* out = static_cast<uint8_t*>(env->critical(b));
    // The destructor of the pinned input still releases it here, and the window fields stay
    // unchanged.
    if (out == nullptr) return 0;
    z->next_in = in.start();
    z->avail_in = in.bytes == nullptr ? 0 : static_cast<uInt>(in.len);
    z->next_out = out + off;
    z->avail_out = static_cast<uInt>(len);
    status = inflate(z, Z_PARTIAL_FLUSH);
    // With len 512 and 112 bytes of space left, 400 were written.
    produced = len - static_cast<jint>(z->avail_out);
    // Without pinned input avail_in was set to 0, which would read as everything consumed. Using
    // the original length makes consume write back the same off and len.
    const jint remaining = in.bytes == nullptr ? in.len : static_cast<jint>(z->avail_in);
    env->releaseCritical(b, out);
    in.unpin();
    // Z_NEED_DICT counts too: zlib has already consumed the stream's header, and feeding it again
    // after setDictionary would corrupt the decoding.
    if (status == Z_OK || status == Z_STREAM_END || status == Z_NEED_DICT) {
      consume(env, self, inflaterInput, in, remaining);
    }
  }
  switch (status) {
    case Z_STREAM_END:
      env->setBooleanField(self, inflaterFinished, 1);
      return produced;
    case Z_OK:
      return produced;
    case Z_NEED_DICT:
      env->setBooleanField(self, inflaterNeedDict, 1);
      return 0;
    // No progress was possible, for want of input or output space. This is not fatal: the caller
    // can supply more and call again.
    case Z_BUF_ERROR:
      return 0;
    case Z_DATA_ERROR:
      env->raise("java/util/zip/DataFormatException", z->msg);
      return 0;
    case Z_MEM_ERROR:
      env->raise("java/lang/OutOfMemoryError", nullptr);
      return 0;
    default:
      env->raise("java/lang/InternalError", z->msg);
      return 0;
  }
}

// After Z_NEED_DICT this is the Adler-32 of the dictionary wanted, which lets the caller pick the
// right one.
ZIP_EXPORT jint Java_java_util_zip_Inflater_getAdler(Env*, jobject, jlong address) {
  return static_cast<jint>(streamOf(address)->adler);
}

// Restarts zlib's state but keeps its allocations and format. The Java fields for input and flags
// are not touched.
ZIP_EXPORT void Java_java_util_zip_Inflater_reset(Env* env, jobject, jlong address) {
  if (inflateReset(streamOf(address)) != Z_OK) env->raise("java/lang/InternalError", nullptr);
}

ZIP_EXPORT void Java_java_util_zip_Inflater_end(Env*, jobject, jlong address) {
  z_stream* z = streamOf(address);
  // Must come before the release: it frees zlib's inner state through pointers held in the stream.
  // The address is invalid afterwards.
  inflateEnd(z);
  zipreader::release(z);
}

// --- Deflater --------------------------------------------------------------

ZIP_EXPORT void Java_java_util_zip_Deflater_initIDs(Env* env, jobject cls) {
  deflaterInput.buf = env->fieldID(cls, "buf", "[B");
  deflaterInput.off = env->fieldID(cls, "off", "I");
  deflaterInput.len = env->fieldID(cls, "len", "I");
  deflaterLevel = env->fieldID(cls, "level", "I");
  deflaterStrategy = env->fieldID(cls, "strategy", "I");
  deflaterSetParams = env->fieldID(cls, "setParams", "Z");
  deflaterFinish = env->fieldID(cls, "finish", "Z");
  deflaterFinished = env->fieldID(cls, "finished", "Z");
}

ZIP_EXPORT jlong Java_java_util_zip_Deflater_init(Env* env, jobject, jint level, jint strategy,
                                                  jboolean nowrap) {
  z_stream* z = newStream(env);
  if (z == nullptr) return 0;
  const int status =
      deflateInit2(z, level, Z_DEFLATED, nowrap ? -MAX_WBITS : MAX_WBITS, 8, strategy);
  if (status != Z_OK) return initFailed(env, z, status);
  return reinterpret_cast<intptr_t>(z);
}

ZIP_EXPORT void Java_java_util_zip_Deflater_setDictionary(Env* env, jobject, jlong address,
                                                          jobject b, jint off, jint len) {
  auto* bytes = static_cast<uint8_t*>(env->critical(b));
  if (bytes == nullptr) return;
  z_stream* z = streamOf(address);
  const int status = deflateSetDictionary(z, bytes + off, static_cast<uInt>(len));
  env->releaseCritical(b, bytes);
  // zlib refuses a dictionary at the wrong moment, for instance once a zlib-format stream has
  // begun compressing.
  if (status == Z_STREAM_ERROR) {
    env->raise("java/lang/IllegalArgumentException", z->msg);
  } else if (status != Z_OK) {
    env->raise("java/lang/InternalError", z->msg);
  }
}

// Does one of two things per call: applies a pending change of level and strategy, or compresses.
// While setParams is set, finish and flush play no part and wait for a later call.
ZIP_EXPORT jint Java_java_util_zip_Deflater_deflateBytes(Env* env, jobject self, jlong address,
                                                         jobject b, jint off, jint len,
                                                         jint flush) {
  z_stream* z = streamOf(address);
  const bool setParams = env->booleanField(self, deflaterSetParams) != 0;
  const bool finish = env->booleanField(self, deflaterFinish) != 0;
  int status;
  jint produced;
  {
    PinnedInput in(env, self, deflaterInput);
    auto* out = static_cast<uint8_t*>(env->critical(b));
    if (out == nullptr) return 0;
    z->next_in = in.start();
    z->avail_in = in.bytes == nullptr ? 0 : static_cast<uInt>(in.len);
    z->next_out = out + off;
    z->avail_out = static_cast<uInt>(len);
    if (setParams) {
      status = deflateParams(z, env->intField(self, deflaterLevel),
                             env->intField(self, deflaterStrategy));
    } else {
      // A pending finish overrides the flush mode passed in.
      status = deflate(z, finish ? Z_FINISH : flush);
    }
    produced = len - static_cast<jint>(z->avail_out);
    const jint remaining = in.bytes == nullptr ? in.len : static_cast<jint>(z->avail_in);
    env->releaseCritical(b, out);
    in.unpin();
    // deflateParams may compress input under the old settings before it answers Z_BUF_ERROR, so
    // the window must move in that case as well, or those bytes would be compressed twice.
    if (status == Z_OK || status == Z_STREAM_END || (setParams && status == Z_BUF_ERROR)) {
      consume(env, self, deflaterInput, in, remaining);
    }
  }
  if (setParams) {
    if (status == Z_OK) {
      env->setBooleanField(self, deflaterSetParams, 0);
      return produced;
    }
    // The output space ran out before the new settings could take hold. setParams stays set, so
    // the next call tries again, and the bytes produced so far are still reported.
    if (status == Z_BUF_ERROR) return produced;
    env->raise("java/lang/InternalError", z->msg);
    return 0;
  }
  switch (status) {
    case Z_STREAM_END:
      // zlib answers Z_STREAM_END only under Z_FINISH, once all input and the trailer have been
      // written out.
      env->setBooleanField(self, deflaterFinished, 1);
      return produced;
    case Z_OK:
      return produced;
    case Z_BUF_ERROR:
      return 0;
    default:
      env->raise("java/lang/InternalError", z->msg);
      return 0;
  }
}

ZIP_EXPORT jint Java_java_util_zip_Deflater_getAdler(Env*, jobject, jlong address) {
  return static_cast<jint>(streamOf(address)->adler);
}

// The level and strategy zlib currently holds survive the reset; the Java fields are left alone.
ZIP_EXPORT void Java_java_util_zip_Deflater_reset(Env* env, jobject, jlong address) {
  if (deflateReset(streamOf(address)) != Z_OK) env->raise("java/lang/InternalError", nullptr);
}

ZIP_EXPORT void Java_java_util_zip_Deflater_end(Env*, jobject, jlong address) {
  z_stream* z = streamOf(address);
  // Frees zlib's inner state first, while the stream that points to it still exists. Its status is
  // ignored, so ending a stream with unfinished output raises nothing.
  deflateEnd(z);
  zipreader::release(z);
}
