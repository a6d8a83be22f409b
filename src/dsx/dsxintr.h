// DOS and BIOS interrupt annotation: what an `int` of the analysed program
// calls. In the last pass the service's name and its input and output
// registers go into the listing's comment field; in the data pass the
// service's documented inputs mark sure constants, variables, handler
// procedures and resident-part labels (dsxdos.h). The service is read from
// the register values the register model (eval.h) holds at the `int`.
#pragma once

#include <cstdint>

namespace dsx {

// Intr_class: how the comment field of the `int` is written.
constexpr std::uint16_t IC_DOS_INTR = 1;  // a DOS-level interrupt: its comment lines only
constexpr std::uint16_t IC_BIOS = 2;      // a BIOS interrupt
constexpr std::uint16_t IC_DOS_FUNC = 3;  // INT 21h: the function header line first
constexpr std::uint16_t IC_NONE = 4;      // nothing is written

// The annotation of the interrupt last examined (set by BiosIntr, read by
// outputcmnt_int; the main text is uasmtext's Comment).
extern std::uint16_t Intr_class;
extern std::uint16_t FncFlag;  // 1: a multi-function BIOS service
extern const char* Intr_input[2];
extern const char* Intr_output[2];

void intr_reset();

// Interrupt number a: in the last pass the annotation; in the other passes
// the data-pass marks. Numbers the BIOS part does not know go to DosIntr.
void BiosIntr(std::uint16_t a);
// The DOS-level interrupts (20h..27h, 2Fh, INT 21h through DosFunc) and
// every other number: class 4.
void DosIntr(std::uint16_t ch);

// Writes the comment lines of the current `int` instruction.
void outputcmnt_int();

}  // namespace dsx
