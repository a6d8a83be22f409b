// A packer for the tests, the inverse of dsx's EXEPACK unpacking: it packs
// one of our MZ programs into the form the unpacker reads, so that a test
// can list the packed program and compare it with the original.
#pragma once

#include "support/testutil.h"

namespace kvtest {

// The header, image and relocations of an MZ file (the inverse of build_mz;
// the image as long as the header says, cut at the end of the file).
MzImage parse_mz(const Bytes& file);

// The image padded with zeros to whole paragraphs: what a packed program's
// image is once unpacked.
MzImage padded_to_paragraph(MzImage mz);

struct PackOptions {
    bool short_header = false;  // the 16-byte header, without a skip length
    unsigned skip_paras = 0;    // paragraphs between the packed data and the header
};

// The MZ file packed: the image compressed into backward fill and copy
// commands (a prefix that cannot be packed in place left as it is), then at
// the new CS the header, a stand-in stub (it would not run: dsx reads only
// its message) ending with the stub's message, and the relocation table in
// 16 frames. The new header asks for as much memory as the original.
Bytes exepack_pack(const Bytes& mz, const PackOptions& opt = {});

}  // namespace kvtest
