// Re-assembling dsx's ".ASM" listings with a MASM-compatible assembler (the
// one KV_MASM names) and comparing the load image it builds with the
// original's: the measure of a listing that says everything the program is.
#pragma once

#include <string>

#include "support/testutil.h"

namespace kvtest {

// The assembler named by KV_MASM; empty when it is not set or not there.
std::string masm_path();

// The load image of a program file: for an MZ file the bytes after the header
// up to the image length it gives (or the file's end, if sooner), for a COM
// the whole file.
Bytes load_image(const Bytes& file);

// The ".ASM" listing with the three constructs the assembler lacks (esc, a
// lock alone on its line, repz or repnz before movs, lods or stos) written
// as the bytes the ".LST" listing gives for them, in the same order.
std::string patch_for_assembler(const std::string& asm_text, const std::string& lst_text);

struct Reassembly {
    int asm_status = -1;   // dsx -a
    int lst_status = -1;   // dsx in the .LST format
    bool assembled = false;
    bool same_size = false;  // trailing zero bytes aside
    double equal = 0;        // share of equal bytes, 0..1
    std::string log;         // what went wrong, for the failure message
};

// dsx -a and dsx on `program`, then the assembler on the listing (-bin for a
// COM, -mz for an EXE), the new image compared with the old. Work files go
// into `dir`.
Reassembly reassemble(const std::string& program, const TempDir& dir);

}  // namespace kvtest
