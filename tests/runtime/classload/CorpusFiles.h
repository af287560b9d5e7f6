// The javac-built fixture classes: listing, reading, and the shapes of
// supertypes (read from the class files themselves, else a short list of
// JDK types).
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/runtime/classload/ParserHarness.h"

namespace classfile_testing {

struct ClassFile {
  std::string path;
  std::string internalName;  // from the path below its root
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> fixtureRoots() {
  return {QVM_BOOT_CLASSES, QVM_CORPUS8_CLASSES, QVM_CORPUS7_CLASSES};
}

// The real-world sets: one root per library jar, and java.base.
inline std::vector<std::string> libraryRoots() {
  std::vector<std::string> roots;
  for (const auto& e : std::filesystem::directory_iterator(QVM_LIBRARY_CLASSES))
    if (e.is_directory()) roots.push_back(e.path().string());
  std::sort(roots.begin(), roots.end());
  return roots;
}
inline std::string javaBaseRoot() {
  return QVM_JAVA_BASE_CLASSES "/java.base";
}

inline std::vector<ClassFile> classesUnder(const std::vector<std::string>& roots) {
  std::vector<ClassFile> out;
  for (const std::string& root : roots) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      if (e.path().extension() != ".class") continue;
      std::string rel = std::filesystem::relative(e.path(), root).string();
      rel.resize(rel.size() - 6);
      out.push_back({e.path().string(), rel, readFile(e.path().string())});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const ClassFile& a, const ClassFile& b) { return a.path < b.path; });
  return out;
}

inline std::vector<ClassFile> fixtureClasses() {
  return classesUnder(fixtureRoots());
}

// Access flags of a class file, read past its constant pool (an independent
// little reader: entry sizes by tag).
inline int accessFlagsOf(const std::vector<uint8_t>& b) {
  auto u2 = [&](size_t at) { return (b[at] << 8) | b[at + 1]; };
  size_t at = 8;
  const int count = u2(at);
  at += 2;
  for (int i = 1; i < count; ++i) {
    const int tag = b[at++];
    switch (tag) {
      case 1:
        at += 2 + u2(at);
        break;
      case 3:
      case 4:
        at += 4;
        break;
      case 5:
      case 6:
        at += 8;
        ++i;
        break;
      case 7:
      case 8:
      case 16:
        at += 2;
        break;
      case 15:
        at += 3;
        break;
      default:
        at += 4;
    }
  }
  return u2(at);
}

inline Shape fixtureShape(const std::string& name) {
  static std::map<std::string, Shape> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  Shape shape = Shape::Missing;
  bool found = false;
  // The JDK's own classes come first: the corpus was compiled against them.
  static const std::map<std::string, Shape> jdk = {
      {"java/lang/Object", Shape::Class},
      {"java/lang/Enum", Shape::Class},
      {"java/lang/Number", Shape::Class},
      {"java/lang/Throwable", Shape::Class},
      {"java/lang/Exception", Shape::Class},
      {"java/lang/RuntimeException", Shape::Class},
      {"java/lang/Error", Shape::Class},
      {"java/lang/LinkageError", Shape::Class},
      {"java/lang/Comparable", Shape::Interface},
      {"java/lang/CharSequence", Shape::Interface},
      {"java/lang/Cloneable", Shape::Interface},
      {"java/lang/Iterable", Shape::Interface},
      {"java/lang/Runnable", Shape::Interface},
      {"java/lang/AutoCloseable", Shape::Interface},
      {"java/io/Serializable", Shape::Interface},
      {"java/util/concurrent/Callable", Shape::Interface},
      {"java/lang/annotation/Annotation", Shape::Interface},
      {"java/lang/reflect/Type", Shape::Interface},
      {"java/lang/reflect/AnnotatedElement", Shape::Interface},
      {"java/lang/reflect/GenericDeclaration", Shape::Interface},
  };
  auto j = jdk.find(name);
  if (j != jdk.end()) {
    shape = j->second;
    found = true;
  }
  std::vector<std::string> roots = fixtureRoots();
  for (const std::string& r : libraryRoots()) roots.push_back(r);
  roots.push_back(javaBaseRoot());
  for (const std::string& root : roots) {
    if (found) break;
    const std::string path = root + "/" + name + ".class";
    // A mutated name may be no usable path at all (too long, say): then no
    // file has it.
    std::error_code error;
    if (name.find("..") != std::string::npos || !std::filesystem::is_regular_file(path, error)) {
      continue;
    }
    const std::vector<uint8_t> bytes = readFile(path);
    if (bytes.size() < 10) continue;
    const int flags = accessFlagsOf(bytes);
    shape = (flags & 0x200) ? Shape::Interface : (flags & 0x10) ? Shape::FinalClass : Shape::Class;
    found = true;
  }
  return cache[name] = shape;
}

}  // namespace classfile_testing
