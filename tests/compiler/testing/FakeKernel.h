// The kernel's side of a compile request, for tests of the compiler entry
// and of the front end inside the driver's requests: the host's heap objects
// in the kernel's layouts and its type-information provider over class
// directories (aot/host), and an output handler that logs every call as
// text.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "aot/host/ClassFileTypeInfoProvider.h"
#include "runtime/jit/CompilerInterface.h"
#include "tests/compiler/emission/RecordingOutputHandler.h"
#include "tests/compiler/testing/CompiledClassInfo.h"
#include "tests/compiler/testing/FakeHeap.h"
#include "tests/compiler/testing/KernelProviderBase.h"
#include "tests/compiler/testing/SharedClassFiles.h"

namespace qjit::testing {

namespace jit = qkrn::common::jit;

using FakeTypeInfoProvider = qvm::aot::ClassFileTypeInfoProvider;

// One request of the kernel: its heap, provider, handler and arguments.
struct KernelRequest {
  FakeHeap heap;
  FakeTypeInfoProvider provider{heap};
  RecordingOutputHandler output;
  FakeHeap::Arguments arguments;
  int32_t version = jit::JITCompiler::INTERFACE_VERSION;
  std::string outputName = "$jittomem17.so";

  // Runs compile on a new compiler object from the factory and answers the
  // outcome: "ok", "CompileEntryError: <message>" (with " | cause: <text>"
  // when one is attached), "JavaExceptionPending <kind>" or "bad_alloc".
  std::string run(jit::JITCompiler* (*factory)(), const std::string& className) {
    std::unique_ptr<jit::JITCompiler> compiler(factory());
    jit::ClassRef cls = provider.classRef(className);
    try {
      compiler->compile(version, heap.arguments(arguments), cls, output, provider,
                        heap.string(outputName));
      return "ok";
    } catch (const jit::CompileEntryError& e) {
      std::string text = "CompileEntryError: " + e.message();
      if (e.cause()) text += " | cause: " + describe(e.cause());
      return text;
    } catch (const jit::JavaExceptionPending& e) {
      return "JavaExceptionPending " + std::to_string(static_cast<int32_t>(e.kind()));
    } catch (const std::bad_alloc&) {
      return "bad_alloc";
    }
  }

  static std::string describe(const std::exception_ptr& failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const jit::JavaExceptionPending& e) {
      return "JavaExceptionPending " + std::to_string(static_cast<int32_t>(e.kind()));
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
      return "?";
    }
  }
};

}  // namespace qjit::testing
