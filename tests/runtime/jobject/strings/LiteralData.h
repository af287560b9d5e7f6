// A component's literal data laid out as a compiled component carries it:
// 16 bytes left for the char[] header, the array body with its length, the
// characters masked with the component's key, one (hash, offset, length)
// record and one slot per literal, all inside the component's image and
// reached from its descriptor.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "runtime/jobject/strings/ConstantStrings.h"
#include "tests/runtime/typedesc/fixture/ComponentImage.h"

namespace fixture {

struct LiteralData {
  qkrn::bincomps::GlobalStringPool* pool;
  uint64_t* slots;

  // The literals' characters are laid out one after another behind `prefix`
  // characters of other text, so that each component has its own offsets.
  LiteralData(ComponentImage& image, const std::vector<std::u16string>& literals, size_t prefix = 0,
              bool giveHashes = true) {
    std::u16string all(prefix, u'#');
    std::vector<qkrn::jobject::strings::LiteralRecord> records;
    for (const std::u16string& l : literals) {
      uint32_t h = 0;
      for (char16_t c : l) h = 31 * h + c;
      records.push_back(
          {giveHashes ? h : 0, static_cast<uint32_t>(all.size()), static_cast<uint32_t>(l.size())});
      all += l;
    }
    const uint8_t key = image.cd->encryptionKey;
    auto* chars = static_cast<unsigned char*>(image.raw(48 + 2 * all.size() + 8, 16));
    *reinterpret_cast<uint32_t*>(chars + 32) = static_cast<uint32_t>(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
      chars[48 + 2 * i] = static_cast<unsigned char>(all[i]) ^ key;
      chars[48 + 2 * i + 1] = static_cast<unsigned char>(all[i] >> 8) ^ key;
    }
    auto* info = static_cast<qkrn::jobject::strings::LiteralRecord*>(
        image.raw(sizeof(qkrn::jobject::strings::LiteralRecord) * (records.size() + 1), 8));
    std::memcpy(info, records.data(), records.size() * sizeof records[0]);
    slots = static_cast<uint64_t*>(image.raw(8 * (literals.size() + 1), 8));
    pool = &image.cd->globalJavaStringsPool;
    pool->strings = reinterpret_cast<uint64_t>(slots);
    pool->stringsInfo = reinterpret_cast<uint64_t>(info);
    pool->javaStringChars = reinterpret_cast<uint64_t>(chars + 16);
    qkrn::jobject::strings::ConstantStrings::prepareLiteral(pool, image.cd);
  }
};

}  // namespace fixture
