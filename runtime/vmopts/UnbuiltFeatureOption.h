// The options of features this kernel does not build are registered, so that
// their names are known and never warned about as unknown; giving one a
// value stops the process: the run would otherwise silently go without what
// the option asks for.
#pragma once

namespace qkrn::vmopts {

// Fatal "<feature> not built: option <option> is set".
[[noreturn]] void refuseUnbuiltFeatureOption(const char* feature, const char* option) noexcept;

}  // namespace qkrn::vmopts
