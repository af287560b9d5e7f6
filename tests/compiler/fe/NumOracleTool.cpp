// Prints number values as the compiler computes them, one per line, for the
// Python oracle (check_numbers.py) to recompute with Python's int and '%g'.
//   words <w2> <w1> <w0> <signedBits> <isNegative>   (after setWord x3)
//   long <v> <w2> <w1> <w0>                           (after setLong)
//   int <v> <w2> <w1> <w0>                            (after setInt)
//   limit <form> <size> <max w2 w1 w0> <min w2 w1 w0>
//   double <bits> <text> / float <bits> <text>
#include <cinttypes>
#include <cstdio>
#include <random>

#include "compiler/base/NameTable.h"
#include "compiler/fe/NumValue.h"
#include "tests/compiler/testing/RequestScope.h"

using namespace qjit;

namespace {

class VariableSize final : public fe::IRHooks {
 public:
  int32_t sizeOf(const fe::IRType*) override { return size; }
  int32_t size = 4;
};

void printWords(const fe::NumConstRecord* n) {
  std::printf(" %" PRIu32 " %" PRIu32 " %" PRIu32, static_cast<uint32_t>(n->words[2]),
              static_cast<uint32_t>(n->words[1]), static_cast<uint32_t>(n->words[0]));
}

}  // namespace

int main() {
  testing::RequestScope request;
  VariableSize hooks;
  fe::pcNum::init();
  fe::pcK::setHooks(&hooks);
  fe::pcNum::setUp();
  fe::pcK::initStdTypes();
  fe::NumConstRecord* n = fe::pcNum::newInteger(fe::pcK::intType());
  std::mt19937_64 random(3);

  // 96-bit values: +-2^k and +-2^k+-1 for k = 0..96, then random words.
  auto emitWords = [&](uint32_t w2, uint32_t w1, uint32_t w0) {
    n->setWord(2, static_cast<int32_t>(w2));
    n->setWord(1, static_cast<int32_t>(w1));
    n->setWord(0, static_cast<int32_t>(w0));
    std::printf("words %" PRIu32 " %" PRIu32 " %" PRIu32 " %d %d\n", w2, w1, w0, n->signedBits(),
                n->isNegative() ? 1 : 0);
  };
  for (int k = 0; k <= 96; ++k) {
    for (int sign : {1, -1}) {
      for (int delta : {-1, 0, 1}) {
        // value = sign * 2^k + delta, as 96-bit two's complement words.
        unsigned __int128 mod = static_cast<unsigned __int128>(1) << 96;
        unsigned __int128 p = k == 96 ? 0 : (static_cast<unsigned __int128>(1) << k);
        unsigned __int128 v = sign > 0 ? p : (mod - p) % mod;
        v = (v + mod + static_cast<unsigned __int128>(delta + 1) - 1) % mod;
        emitWords(static_cast<uint32_t>(v >> 64), static_cast<uint32_t>(v >> 32),
                  static_cast<uint32_t>(v));
      }
    }
  }
  for (int i = 0; i < 2000; ++i) {
    uint64_t r = random();
    int shift = static_cast<int>(random() % 96);
    uint32_t w2 = static_cast<uint32_t>(random()), w1 = static_cast<uint32_t>(r >> 32),
             w0 = static_cast<uint32_t>(r);
    if (shift < 32) w2 = (w2 & 0x80000000u) ? 0xFFFFFFFFu : 0u;
    emitWords(w2, w1, w0);
  }
  for (int i = 0; i < 1000; ++i) {
    auto v = static_cast<int64_t>(random()) >> (random() % 64);
    n->setLong(v);
    std::printf("long %" PRId64, v);
    printWords(n);
    std::printf("\n");
    auto iv = static_cast<int32_t>(v);
    n->setInt(iv);
    std::printf("int %d", iv);
    printWords(n);
    std::printf("\n");
  }
  // Limits of every integer form at sizes 1..12.
  const fe::TypeForm forms[] = {fe::ty_shortcard,    fe::ty_cardinal, fe::ty_longcard,
                                fe::ty_shortint,     fe::ty_integer,  fe::ty_longint,
                                fe::ty_longlongint,  fe::ty_ZZ,       fe::ty_uchar,
                                fe::ty_longlongcard, fe::ty_pointer,  fe::ty_null};
  for (fe::TypeForm form : forms) {
    fe::IRType type;
    type.form = form;
    fe::NumConstRecord* limit = fe::pcNum::newInteger(&type);
    for (int size = 1; size <= 12; ++size) {
      hooks.size = size;
      std::printf("limit %d %d", static_cast<int>(form), size);
      limit->setMax();
      printWords(limit);
      limit->setMin();
      printWords(limit);
      std::printf("\n");
    }
  }
  // Floating texts.
  fe::DoubleValue d;
  fe::FloatValue f;
  for (int i = 0; i < 3000; ++i) {
    uint64_t bits = random();
    double value = __builtin_bit_cast(double, bits);
    if (i % 3 == 0)
      value = static_cast<double>(static_cast<int64_t>(random() % 2000000) - 1000000) / 64.0;
    d.setDouble(value);
    std::printf("double %" PRIu64 " %s\n", __builtin_bit_cast(uint64_t, value),
                d.text().str().c_str());
    float fv = static_cast<float>(value);
    f.setFloat(fv);
    std::printf("float %" PRIu32 " %s\n", __builtin_bit_cast(uint32_t, fv), f.text().str().c_str());
  }
  fe::pcK::setHooks(nullptr);
  return 0;
}
