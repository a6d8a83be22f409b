// Data printing: whole data and stack segments, and the stretches of code
// segments that are not code, written as the db, dw and dd lines of the
// listing; in the data pass the same stretches are scanned for strings.
#pragma once

#include <cstdint>
#include <string>

namespace dsx {

// Writes (last pass) or scans (data pass) `count` bytes of the current
// segment from offset `start`; the current address is left where it was.
void outputdb(std::uint16_t start, std::uint16_t count);
// Writes (last pass) or scans (data pass) the whole current segment.
void PrintDataSeg(std::uint16_t seg_num);
// Marks the relocated words of a whole data segment as segment words or
// far pointers (last pass, before any segment is written).
void SetRelocVar(std::uint16_t seg_addrs);
void SetRelocations(std::uint16_t seg_addrs, std::uint16_t start, std::uint32_t sz);

// Writes the area of `len` bytes at offset `loc` of the current segment,
// of area type `size`, named when name_flag is set.
void PrintVariable(int name_flag, std::uint16_t loc, std::uint32_t len, std::uint8_t size);

// One line of the classified bytes at the current address: the code field
// text, and (".LST") the hex column and the rest of a long string's bytes.
void PrintVarArea();
void PrintDataArea();
void PrintDataRemainder();

// The line printers, one per data class; each writes in the code field and
// moves the current address past the bytes it covers.
void PrintByteVar();
void PrintWordVar();
void PrintDwordVar();
void PrintStringVar();
void PrintByteArrayVar();
void PrintWordArrayVar();
void PrintStringArrayVar();
void PrintByteSeqArrayVar();

// The hex-column printers of the ".LST" format.
void PrintByteArea();
void PrintWordArea();
void PrintDwordArea();
void PrintStringArea();
void PrintByteArrayArea();
void PrintStringArrayArea();
void PrintByteSeqArrayArea();
void PrintQwestArea(std::uint32_t len, std::uint8_t size);
// The code field of an area that holds no bytes from the file.
void PrintQwestVar(std::uint32_t len, std::uint8_t size);

}  // namespace dsx
