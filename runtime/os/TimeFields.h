// The broken-down local time that the clock layer fills for log time stamps
// and log file names: one record, known under both of its names.
#pragma once

#include <cstdint>
#include <type_traits>

namespace qkrn::os {

struct LocalTimeFields {
  int32_t year;         // full year, such as 2024
  int32_t month;        // 1 to 12
  int32_t day;          // day of the month, 1 to 31
  int32_t hour;         // 0 to 23
  int32_t minute;       // 0 to 59
  int32_t second;       // 0 to 60 (a leap second)
  int32_t millisecond;  // 0 to 999
};

static_assert(sizeof(LocalTimeFields) == 28 && std::is_standard_layout_v<LocalTimeFields>);

using TimeFields = LocalTimeFields;

}  // namespace qkrn::os
