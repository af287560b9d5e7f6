// The front end's pass object through which the compile driver runs the
// front end's per-request set-up and the steps after a class of the request
// is declared and numbered: verification and completion.
#pragma once

#include <cstdint>

#include "compiler/fe/JClass.h"
#include "compiler/fe/pcK.h"

namespace qjit::fe_jbc {

class FrontEndHandler final : public fe::FrontEndHooks {
 public:
  // Per request, before the first class: switches to the front end's
  // environment, reads the options and sets the reader's checks.
  void begin() override { prepare(); }
  // The class of that number: verified, then finished.
  void processClass(int32_t classNumber, int32_t) override { processClass(classNumber); }
  void end() override {}

  static void prepare();
  static void processClass(int32_t classNumber);
  static void afterVerify(fe::JClass* cls);
  static void finishClass(fe::JClass* cls);
};

}  // namespace qjit::fe_jbc
