// The benchmark stream as encoded once by each reference library, for the
// check that all encoders write the same instructions.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> asmjitStreamBytes();
std::vector<std::uint8_t> xbyakStreamBytes();
