// Instruction text: the decoded instruction written as one listing line.
#pragma once

#include <string>
#include <string_view>

namespace dsx {

// The comment texts of the instruction being written and of its repeat
// prefix; both are the empty text at the start of every instruction line.
extern const char* Comment;
extern const char* Comment_pref;

// Writes the current decoded instruction (address, bytes, mnemonic,
// operands, comment, fixup lines) on the last pass.
void outputcmd();

// The mnemonic of a command code, spelled for the assembler version; sets
// Comment for the commands that have a comment and leaves it otherwise.
std::string_view getcmdname(int cod);

// What the variable naming says of an operand: a name text or none and,
// for a memory operand, what the name stands for.
constexpr int NAME_VAR = 1;    // the memory operand is a known variable
constexpr int NAME_CONST = 4;  // its address or displacement is a named constant
constexpr int NAME_NONE = 5;
struct OpName {
    const char* text = nullptr;
    int kind = NAME_NONE;
};

// Writes operand i of the current record with the size code w, named by
// the variable tables.
void outputop(int i, int w);
// The same with the naming given.
void outputop_named(int i, int w, const OpName& name);
// Writes the bracketed base/index part of r/m code ind, with name before
// the closing bracket: [BX+SI], [BP-4], [BX+DI+1234h].
void outputind(unsigned ind, std::string_view name);
// Writes the nop lines of the current record's fixup and clears it.
void outputfixup();

}  // namespace dsx
