// Data classification: the text scan of the data pass that marks a byte
// variable at every string, and the line-by-line classification of the
// last pass that tells the data printer whether the bytes at the current
// address are plain bytes, words, a far pointer, a string, a run of one
// value or a run of a repeated pattern.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsx/file.h"

namespace dsx {

// Classification constants.
constexpr std::uint32_t BytesNumber = 6;  // bytes per db line and per hex-column line
constexpr std::uint32_t WordsNumber = 4;  // words per dw line
constexpr std::uint32_t MinArrLen = 4;    // least run of equal elements; least string filling its area
constexpr std::uint32_t MinStrLen = 3;    // least string ended by a non-printable byte
constexpr std::uint32_t StrArrMin = 24;   // a pattern run is longer than this
constexpr std::uint32_t MinElemNum = 5;   // least repetitions of a pattern
constexpr bool CheckSeqArr = true;        // the repeated byte-pattern class is on
constexpr std::uint32_t kMaxPattern = 15; // longest pattern looked for

// Data classes (DataClass).
enum : std::uint16_t {
    DC_BYTE = 1,          // db and up to 6 values
    DC_WORD = 2,          // dw and up to 4 values
    DC_DWORD = 3,         // dd and one value
    DC_STRING = 4,        // db 'text'
    DC_BYTE_RUN = 5,      // db N dup (value)
    DC_WORD_RUN = 6,      // dw N dup (value)
    DC_TEXT_PATTERN = 7,  // db N dup (pattern)
    DC_BYTE_PATTERN = 8,  // as 7
};

// The classification of the current line.
extern std::uint32_t VarLen;        // bytes of the current area still to be written
extern std::uint16_t DataClass;
extern std::uint32_t CrntFieldLen;  // bytes the current line covers
extern std::uint32_t StrLen;        // length of the string found last
extern std::uint32_t DupNmbr;       // repetitions found last
extern std::uint16_t InitNmbr;      // the repeated value
extern std::array<std::uint8_t, 17> SubStr;  // the repeated pattern
extern std::uint32_t SubStrLen;
extern std::uint16_t TmpIP;         // start of the line being written

void dsxascii_reset();

// Printable characters; the data pass's scan also takes tab, LF and CR.
constexpr bool isascii(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }
constexpr bool is_char(std::uint8_t c) { return isascii(c) || c == 0x09 || c == 0x0A || c == 0x0D; }

// The byte at offset `off` of the current segment (0 beyond offset 0xFFFF).
std::uint8_t data_byte(std::uint32_t off);
// The bytes [off, off + n) of the current segment, read in place, when they
// all lie below its 64 KB end; else null (data_byte then reads 0 past it).
inline const std::uint8_t* data_bytes(std::uint32_t off, std::uint32_t n) {
    if (off + n > 0x10000) return nullptr;
    return mem_at(num::make(cur_addr.seg(), static_cast<std::uint16_t>(off)));
}

// Data pass: marks a byte variable at every run of three or more
// characters from `start` up to and including `last_addrs`.
void AsciiVarsSet(std::uint32_t start, std::uint32_t last_addrs);

// Classifies the bytes at cur_addr for one line, starting from the area
// type in DataClass, with VarLen bytes left.
void SetDataClass();

// The tests, each on the bytes from `off` with at most `avail` of them.
std::uint32_t IsString(std::uint32_t off, std::uint32_t avail);
bool IsArray(std::uint32_t arr_size, std::uint32_t off, std::uint32_t avail);
bool str_dup(std::uint32_t start, std::uint32_t str_len, std::uint32_t buf_len);
bool IsStringArray(std::uint32_t off, std::uint32_t avail);
bool IsByteSeqArray(std::uint32_t off, std::uint32_t avail);

// The next piece of a pattern from `from`: its length, and whether it is
// written as a quoted string (else as decimal numbers).
struct StrPiece {
    std::size_t len;
    bool quoted;
};
StrPiece is_str(const std::uint8_t* pattern, std::size_t n, std::size_t from);

}  // namespace dsx
