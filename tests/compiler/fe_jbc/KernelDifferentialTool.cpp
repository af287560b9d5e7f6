// Compares the compiler's class-file reader with the kernel's class-file
// parser (format checks on, an untrusted loader) over the shared corpora,
// the library classes, every row of the reader's tables and seeded
// structure-aware mutants of the corpora. Every input that the kernel
// accepts and the reader refuses is written to the output directory as
// <n>.class, and a line "<n>.class<TAB><reader's reason>" to its
// manifest.txt; check_kernel_differential.py then asks java.
//
//     fe_jbc_kernel_differential OUTDIR BOOT CORPUS8 CORPUS7 LIBRARY
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "compiler/fe_jbc/JavaClassParser.h"
#include "runtime/classload/classfile/ClassFileParser.h"
#include "runtime/classload/classfile/SupertypeLoading.h"
#include "runtime/excepts/StandardExceptions.h"
#include "tests/compiler/fe_jbc/ClassFileBuilder.h"
#include "tests/compiler/fe_jbc/ReaderRows.h"
#include "tests/compiler/testing/RequestScope.h"
#include "tests/runtime/classload/ClassFileMutator.h"

namespace qjit::testing {
namespace {

using qkrn::classload::classfile::ByteText;
using qkrn::classload::classfile::ClassFileParser;
using qkrn::classload::classfile::SupertypeLoading;
using qkrn::excepts::StandardExceptions;

// The kernel's supertype loading: an interface for names that end in 'I'
// or start with "java/io/", a plain class for every other name.
char kernelInterface, kernelPlainClass;

SupertypeLoading& kernelHooks() {
  static SupertypeLoading h = [] {
    SupertypeLoading s;
    s.loadSuperType = [](qkrn::thread::ExecEnv*, uint64_t, ByteText,
                         ByteText name) noexcept -> void* {
      const bool isInterface = (name.length > 0 && name.data[name.length - 1] == 'I') ||
                               (name.length > 8 && std::memcmp(name.data, "java/io/", 8) == 0);
      return isInterface ? &kernelInterface : &kernelPlainClass;
    };
    s.isInterface = [](void* c) noexcept { return c == &kernelInterface; };
    s.isFinal = [](void*) noexcept { return false; };
    s.nameOf = [](void* c) noexcept { return c == &kernelInterface ? "q.I" : "q.C"; };
    return s;
  }();
  return h;
}

bool kernelAccepts(const Bytes& bytes) {
  static uint64_t oom[4];
  StandardExceptions::preallocatedOutOfMemoryError = reinterpret_cast<uint64_t>(oom) + 0x11;
  SupertypeLoading::current = &kernelHooks();
  alignas(16) static unsigned char ee[0x800];
  ClassFileParser* p =
      ClassFileParser::create(reinterpret_cast<qkrn::thread::ExecEnv*>(ee), nullptr, 0,
                              bytes.data(), static_cast<uint32_t>(bytes.size()), 1, false, true);
  if (p == nullptr) {
    StandardExceptions::clearPending(reinterpret_cast<qkrn::thread::ExecEnv*>(ee));
    return false;
  }
  ClassFileParser::destroy(p);
  return true;
}

std::vector<Bytes> classFilesBelow(const std::string& dir) {
  std::vector<std::string> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == ".class") paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Bytes> files;
  for (const std::string& p : paths) {
    std::ifstream in(p, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

struct Differences {
  std::filesystem::path dir;
  std::ofstream manifest;
  int inputs = 0;
  int kernelAccepted = 0;
  int written = 0;

  void compare(const Bytes& bytes) {
    ++inputs;
    if (!kernelAccepts(bytes)) return;
    ++kernelAccepted;
    RequestScope request;
    bool ok =
        fe_jbc::JavaClassParser::parseClassFile(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (ok) return;
    fe::Name error = fe_jbc::JavaClassParser::lastError();
    std::string name = std::to_string(written++) + ".class";
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    manifest << name << '\t' << (error.isNone() ? "(no text)" : error.str()) << '\n';
  }
};

}  // namespace
}  // namespace qjit::testing

int main(int argc, char** argv) {
  using namespace qjit::testing;
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s OUTDIR BOOT CORPUS8 CORPUS7 LIBRARY\n", argv[0]);
    return 2;
  }
  qjit::fe_jbc::JavaClassParser::init();
  Differences d;
  d.dir = argv[1];
  std::filesystem::create_directories(d.dir);
  d.manifest.open(d.dir / "manifest.txt");
  std::vector<Bytes> corpus;
  for (int i : {2, 3, 4}) {
    for (Bytes& b : classFilesBelow(argv[i])) corpus.push_back(std::move(b));
  }
  for (const Bytes& b : corpus) d.compare(b);
  for (const Bytes& b : classFilesBelow(argv[5])) d.compare(b);
  for (const RowGroup& group : rowGroups()) {
    for (const Row& row : group.rows()) {
      ClassFileBuilder b("p/A", static_cast<uint16_t>(row.major));
      row.change(b);
      d.compare(b.build());
    }
  }
  std::mt19937 random(1234);
  for (const Bytes& b : corpus) {
    for (int i = 0; i < 40; ++i) d.compare(classfile_testing::mutate(b, random));
  }
  std::printf("%d inputs, %d accepted by the kernel, %d refused by the reader\n", d.inputs,
              d.kernelAccepted, d.written);
  return 0;
}
