// Variable discovery: the variable maps of the data segments.
#pragma once

#include <cstdint>

namespace dsx {

// True when a byte, word or doubleword variable starts at cur_addr.
bool check_var();
// Makes `seg` a data segment of the variable tables.
void NewDataSeg(std::uint16_t seg);
// Writes the EQU lines of the variables outside every segment.
void Print_EQU();

}  // namespace dsx
