// The disassembler's frame: the command line, the options record that the
// other modules read, and the run sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dsx {

// Input types.
enum : std::uint8_t { FT_EXE = 1, FT_COM = 2, FT_SYS = 3 };
// Listing formats.
enum : std::uint8_t { OUT_ASM = 0, OUT_LST = 1 };

// Table capacities: the largest entry counts whose table fits one 64 KB block.
// They are where the tables start; a table grows past its figure when a
// program needs more (up to what a 16-bit index addresses).
constexpr unsigned kMaxLabels = 5957;
constexpr unsigned kMaxProcs = 4095;
constexpr unsigned kMaxSegs = 5461;
constexpr unsigned kMinPasses = 3;
constexpr unsigned kDefPasses = 3;
constexpr unsigned kMaxPasses = 255;

struct Options {
    std::uint8_t npass = kDefPasses;
    std::uint8_t pass = 0;          // pass now running, 1..npass; 0 before
    std::uint8_t ftype = FT_EXE;
    std::uint16_t nlabels = kMaxLabels;
    std::uint16_t nprocs = kMaxProcs;
    std::uint16_t nsegs = kMaxSegs;
    std::string fname;
    std::string outfname;
    std::string header;             // at most 20 characters
    std::uint16_t asm_ver = 500;    // version x 100 + minor
    std::uint16_t up = 86;          // processor: 86 or 286, only recorded
    std::uint8_t outformat = OUT_LST;
    bool keep_packed = false;       // -k: an EXEPACK-packed file listed as it is
};

extern Options options;
extern std::string program;   // own name, for the usage text
extern int Interface;         // 1 run alone, 0 under the shell (-e)

// Pass conventions: the data pass is the one before the last; the last pass
// writes the listing.
inline bool is_data_pass() { return options.pass == options.npass - 1; }
inline bool is_last_pass() { return options.pass == options.npass; }

void getoptions(int argc, const char* const* argv);
std::uint16_t get_masm_ver(const char* text);
void checknum(unsigned long long number, unsigned min, unsigned max, const char* name);
std::string skeeppath(const std::string& path);
[[noreturn]] void helpexit(const std::string& message = {});
std::uint16_t getprocessor();
void beforepass(int passno);
// Prunes the tables; true when the data pass must run again.
bool afterpass();

// Puts every module of the disassembler back to its state at program start.
void dsx_reset();

// The whole program. `open_console` false leaves the console as the caller
// opened it (tests drive the memory backend); otherwise the backend is picked
// by the host rule and given back at the end. Returns the exit status.
int dsx_run(const std::vector<std::string>& args, bool open_console = true);
int dsx_main(int argc, char** argv);

}  // namespace dsx
