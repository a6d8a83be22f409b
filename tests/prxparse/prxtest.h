// In-process runs of the parser on listing text, for the table tests.
#pragma once

#include <string>
#include <vector>

#include "common/codfile.h"
#include "support/testutil.h"

namespace prxtest {

struct Parsed {
    int status = -1;
    std::string message;  // what a failed run ended with
    std::vector<kv::cod::Record_t> recs;
    kvtest::Bytes cod, glb;
    std::string cfile;  // the whole C file, CR LF as written
    // The C file after its head, with LF line ends: the declarations of the
    // segments and of the names the variables refer to (ended by an empty
    // line), then the variables.
    std::string forward, data;
};

// Writes `text` as <tmp>/t.ASM and runs prxparse on it in-process.
Parsed parse_listing(const std::string& text);

// The C file's head as the parser writes it, with LF line ends.
std::string c_head();

// The records of a comment text.
std::vector<kv::cod::Record_t> comment(const std::string& text);

}  // namespace prxtest
