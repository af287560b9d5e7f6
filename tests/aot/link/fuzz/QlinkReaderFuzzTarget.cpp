// libFuzzer target: qlink's reader and linker over any bytes. Every input is
// read as an object-module file and, when the reader takes it, linked; a
// refusal is an OmfError or a LinkError, anything else (a signal, a
// sanitizer report, another exception) is a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "aot/link/Linker.h"
#include "aot/omf/OmfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::vector<qvm::omf::OmfFile> files = {
        qvm::omf::readOmf(std::span<const uint8_t>(data, size), "fuzz.obj")};
    qvm::link::LinkOptions options;
    options.allowUndefined = true;
    (void)qvm::link::link(files, options);
  } catch (const qvm::omf::OmfError&) {
  } catch (const qvm::link::LinkError&) {
  }
  return 0;
}
