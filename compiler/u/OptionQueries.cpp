/*
 * Forwards option and equation queries to one source held by pointer; installing null brings back
 * the answers given without a source.
 */
#include "compiler/u/OptionQueries.h"

namespace qjit::u {

namespace {
OptionSource* gSource = nullptr;
}

void OptionQueries::install(OptionSource* source) noexcept {
  gSource = source;
}

bool OptionQueries::getOption(std::string_view name) {
  return gSource != nullptr && gSource->getOption(name);
}

fe::Name OptionQueries::getEquation(std::string_view name) {
  return gSource == nullptr ? fe::Name() : gSource->getEquation(name);
}

}  // namespace qjit::u
