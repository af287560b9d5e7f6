// The version banner of -version, -showversion and "vex.showversion".
#include "runtime/bincomps/ComponentRegistry.h"
#include "runtime/common/ComponentDescriptor.h"
#include "runtime/os/CPUInfo.h"
#include "runtime/os/DynamicLibs.h"
#include "runtime/os/OSConsole.h"
#include "runtime/os/OSInfo.h"
#include "runtime/util/BStringBuffer.h"
#include "runtime/vmopts/VMOptions.h"
#include "runtime/vmopts/VMOptionsParser.h"

namespace qkrn::vmopts {

// Builds the version banner in a buffer supplied by the caller, and prints it in one piece on the
// error console. The text starts with the Java version, profile, run-time kind and processor
// features, then gets one line for each registered component, read from the component list under
// the registry lock.
void VMOptions::buildVersionBanner(util::BStringBuffer* out) noexcept {
  out->appendFormat("java version \"%s\"\nJava(TM) SE Runtime Environment\n",
                    jreVersionString() != nullptr ? jreVersionString() : "");
  out->appendFormat(" VEX Profile [%s]\n",
                    compatibilityText() != nullptr ? compatibilityText() : "");
  out->appendFormat(" Runtime: %s", RuntimeKindOptions::kindName(runtimeKind()));
  out->append(" [");
  // One processor gives "[SMP: not detected]". Several processors with the flag on give
  // "optimizations:  enabled" with two blanks, because both pieces bring one.
  if (!os::OSInfo::isMultiprocessor()) {
    out->append("SMP: not detected");
  } else {
    out->append("SMP: detected, optimizations: ");
    out->append(RuntimeKindOptions::smpOptimizations() ? " enabled" : " disabled");
    out->append(", Spanwright GC: ");
    out->append(" not available");
  }
  out->append("]\n");
  out->append("CPU features [");
  // Detection has to come before the feature set is read in the next statement.
  os::CPUInfo::ensureDetected();
  os::CPUInfo::appendFeatureNames(out, os::CPUInfo::getFeatures());
  out->append("]\n");
  out->append("Components:\n");
  // The guard stays in scope until the function returns, so the whole walk below runs under the
  // registry lock.
  bincomps::ComponentRegistryLock guard;
  bincomps::ComponentIterator it;
  bincomps::ComponentIterator::start(&it, bincomps::Components::listHead());
  // One buffer serves every component's file name and is freed once, after the loop.
  util::BStringBuffer file;
  while (it.hasNext()) {
    bincomps::ComponentDescriptor* cd = it.next();
    os::DynamicLibs::getFileName(reinterpret_cast<void*>(cd->handle), file);
    out->append(os::DynamicLibs::baseName(file.chars()));
    out->append(": ");
    const auto* version = reinterpret_cast<const char*>(cd->versionInfo);
    out->append(version != nullptr ? version : "<no version info available>");
    out->append('\n');
  }
  file.free();
}

void VMOptions::printVersionBanner() noexcept {
  util::BStringBuffer text;
  buildVersionBanner(&text);
  os::OSConsole::errorLineBytes(text.chars(), static_cast<std::size_t>(text.getLen()));
  text.free();
}

}  // namespace qkrn::vmopts
