// Host clock: the date and time that listing and output headers carry.
// SOURCE_DATE_EPOCH, when set, replaces the system clock (reproducible
// output); that instant is taken in UTC.
#pragma once

#include <ctime>

namespace kv {

std::tm host_now();

}  // namespace kv
