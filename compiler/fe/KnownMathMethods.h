// Recognises the side-effect-free methods of java/lang/Math and
// java/lang/StrictMath (abs of both; sin, cos, asin, acos, atan, exp, log,
// sqrt, ceil, floor, rint, atan2, pow and IEEEremainder of Math; not tan).
#pragma once

#include "compiler/fe/JMember.h"

namespace qjit::fe {

struct KnownMathMethods {
  static bool classify(JMethod* method);
};

}  // namespace qjit::fe
