// Components made in memory for the loader's tests: a module record shaped
// like the dynamic loader's (load bias, file name), a descriptor as the
// start-up code fills it, a copy of the runtime entry table and the areas
// the loader reads (configuration block, code, import and export tables),
// found through an installed test image.
#pragma once

#include <link.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/bincomps/ComponentImage.h"
#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/bincomps/Loader.h"
#include "runtime/bincomps/RuntimeEntryTable.h"
#include "runtime/bootstrap/Init.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"
#include "tests/runtime/bincomps/testing/ComponentTables.h"
#include "tests/testing/ChildProcess.h"

namespace qvm::testing {

using qkrn::bincomps::ComponentDescriptor;
using qkrn::bincomps::ComponentEntryTable;
using qkrn::bincomps::ImageArea;
using Bytes = qkrn::bincomps::testing::Bytes;

// An area of a module: 8-aligned heap bytes.
struct Area {
  std::vector<uint64_t> words;
  uint64_t size = 0;

  void assign(const std::vector<uint8_t>& bytes) {
    words.assign((bytes.size() + 7) / 8 + 1, 0);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    size = bytes.size();
  }
  uint8_t* data() { return reinterpret_cast<uint8_t*>(words.data()); }
  uint64_t address() { return reinterpret_cast<uint64_t>(words.data()); }
};

struct FakeModule {
  link_map map{};
  std::string fileName;
  ComponentDescriptor cd{};
  ComponentEntryTable table{};
  Area config;
  Area text;
  Area got;
  Area jidata;
  Area jedata;
  bool hasConfig = true;
  bool hasText = true;
  bool hasGot = false;
  bool hasJidata = false;
  bool hasJedata = false;

  // A component of product 11.0 for Java 8091 with a 422/148 entry table.
  FakeModule(const std::string& file, uint64_t bias, uint32_t isEXE = 0) : fileName(file) {
    map.l_addr = bias;
    map.l_name = fileName.data();
    ComponentDescriptor::init(&cd);
    cd.version = ComponentDescriptor::kVersion;
    cd.handle = reinterpret_cast<uint64_t>(&map);
    cd.baseAddress = bias;
    cd.isEXE = isEXE;
    cd.rtMethodTable = reinterpret_cast<uint64_t>(&table);
    table.header = {422, 422, 148, 0};
    text.assign(std::vector<uint8_t>(64, 0x90));
  }
  // A real loaded library standing as the component: its own module handle
  // and load bias, the areas supplied by the test.
  FakeModule(void* realHandle, const std::string& file) : FakeModule(file, 0) {
    const auto* real = static_cast<const link_map*>(realHandle);
    cd.handle = reinterpret_cast<uint64_t>(realHandle);
    cd.baseAddress = real->l_addr;
    real_ = realHandle;
  }
  FakeModule(const FakeModule&) = delete;

  void* handle() { return real_ != nullptr ? real_ : &map; }
  void* real_ = nullptr;
  void setConfig(const qkrn::bincomps::testing::ConfigBlock& block) {
    config.assign(block.build().data);
  }
  void setImports(const std::vector<uint8_t>& bytes) {
    jidata.assign(bytes);
    hasJidata = true;
  }
  void setExports(const std::vector<uint8_t>& bytes) {
    jedata.assign(bytes);
    hasJedata = true;
  }
  int load() { return VR_Loader(handle(), &cd); }
};

class FakeImage final : public qkrn::bincomps::ComponentImage {
 public:
  FakeImage() { qkrn::bincomps::ComponentImage::installForTesting(this); }
  ~FakeImage() { qkrn::bincomps::ComponentImage::installForTesting(nullptr); }

  // A module of the test's making, or a real loaded library whose areas the
  // test supplies.
  void add(const void* handle, FakeModule* module) { modules_[handle] = module; }
  void add(FakeModule* module) { modules_[module->handle()] = module; }

  bool lastLoadSegment(const void* handle, ImageArea* out) const noexcept override {
    FakeModule* m = find(handle);
    if (m == nullptr || !m->hasConfig) return false;
    *out = {m->config.address(), m->config.size};
    return true;
  }
  bool findSection(const void* handle, const char* name, ImageArea* out) const noexcept override {
    FakeModule* m = find(handle);
    if (m == nullptr) return false;
    struct Named {
      const char* name;
      bool present;
      Area* area;
    };
    const Named areas[] = {{".text", m->hasText, &m->text},
                           {".got", m->hasGot, &m->got},
                           {".jidata", m->hasJidata, &m->jidata},
                           {".jedata", m->hasJedata, &m->jedata}};
    for (const Named& a : areas) {
      if (std::strcmp(a.name, name) == 0 && a.present) {
        *out = {a.area->address(), a.area->size};
        return true;
      }
    }
    return false;
  }

 private:
  FakeModule* find(const void* handle) const {
    auto it = modules_.find(handle);
    return it == modules_.end() ? nullptr : it->second;
  }
  std::map<const void*, FakeModule*> modules_;
};

// The kernel's own configuration: RTComponent naming itself, a profile and a
// compatibility text.
inline qkrn::bincomps::testing::ConfigBlock kernelConfig(const std::string& compatibility = "p1") {
  qkrn::bincomps::testing::ConfigBlock block;
  block.text(13, "libqkrn.so");
  if (!compatibility.empty()) block.text(26, compatibility);
  return block;
}

// Runs body in a child with the loader's state fresh as the parent left it.
template <typename Body>
ChildResult inChild(Body&& body) {
  return runInChild([&] {
    FakeImage image;
    body(image);
  });
}

}  // namespace qvm::testing
