// DOS function calls (INT 21h) and the register marks that the interrupt
// annotation applies in the data pass. The DOS function table describes
// every function from 00h to 62h: its name, the registers its documented
// inputs read as plain numbers, the register pairs that point at data, and
// the input and output lines the listing writes under the call. The marks
// turn that knowledge into sure constants (the instruction that loaded a
// register), byte variables, handler procedures and resident-part labels.
#pragma once

#include <cstdint>

namespace dsx {

// Input registers whose values are plain numbers (sure_consts).
enum : std::uint16_t {
    SC_AX = 0x0001, SC_BX = 0x0002, SC_CX = 0x0004, SC_DX = 0x0008,
    SC_AL = 0x0010, SC_BH = 0x0020, SC_BL = 0x0040, SC_CH = 0x0080,
    SC_CL = 0x0100, SC_DL = 0x0200, SC_DH = 0x0400,
    SC_SI = 0x0800, SC_DI = 0x1000, SC_ES = 0x2000,
};
// Input register pairs that point at data (sure_vars). SV_HANDLER: DS:DX
// is a routine (acted on for "set interrupt vector" only). SV_ES_SI is used
// by BIOS services only (the DOS table never sets it).
enum : std::uint8_t {
    SV_DS_DX = 0x01, SV_DS_SI = 0x02, SV_ES_BX = 0x04, SV_ES_DI = 0x08,
    SV_HANDLER = 0x10, SV_ES_SI = 0x20,
};

// One INT 21h function.
struct DosFncDscr {
    const char* comment;
    std::uint16_t sure_consts;
    std::uint8_t sure_vars;
    const char* intr_input;
    const char* intr_input1;
    const char* intr_output;
    const char* intr_output1;
};

constexpr unsigned kDosFunctions = 0x63;  // 00h..62h
extern const DosFncDscr DosFncTab[kDosFunctions];

// AH (Func) and AL (SubFunc) when the register model knows the byte for
// certain; 0xFFFF otherwise.
std::uint16_t Func();
std::uint16_t SubFunc();

// INT 21h: in the last pass the annotation texts of the function in AH; in
// the other passes its marks.
void DosFunc();

// Applies a sure_consts and a sure_vars mask.
void Set_Consts(std::uint16_t flags);
void Set_Vars(std::uint8_t flags);

// Mark the instruction that loaded a register as a sure constant: a 16-bit
// register (W), the low (L) or high (H) byte of AX..DX (given by the word
// or a byte register's code), both bytes (X). Set_Const_ dispatches by the
// register code.
void Set_Const_W(std::uint16_t reg);
void Set_Const_L(std::uint16_t reg);
void Set_Const_H(std::uint16_t reg);
void Set_Const_X(std::uint16_t reg);
void Set_Const_(std::uint16_t type);

// A byte variable at seg_reg:off_reg when both are known and the segment
// is a data segment.
void Set_Variable(std::uint16_t seg_reg, std::uint16_t off_reg);
// Defines the address seg_reg:off_reg (register codes, with the values the
// register model holds now) as an interrupt handler procedure. Definitions
// are made on the passes before the last only.
void Set_Proc(std::uint16_t seg_reg, std::uint16_t off_reg);
// Names the address in the register (when certain) in the current
// segment, for INT 27h's end of the resident part: a label when the data
// pass decoded an instruction there or a label is there already, a byte
// variable when the walk has gone past it as data, else nothing. Passes
// before the last only.
void Set_Label(std::uint16_t reg);

}  // namespace dsx
