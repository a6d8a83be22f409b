// Test helpers: temporary folders, files, DOS executables built byte by
// byte, fixture programs assembled by the Debian tools, and running the
// suite's programs as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

using Bytes = std::vector<std::uint8_t>;

// "8B 46 FC" -> {0x8B, 0x46, 0xFC}.
Bytes hex(std::string_view text);

// Runs `f`, which must end the program with status 1 (an internal or fatal
// error); returns the message it ended with, or "no error".
std::string internal_error(void (*f)());

// Global symbols of the text segment of a "bcc -M" linker map (lines of
// module, name, segment, hex address, flags): name -> offset.
std::map<std::string, unsigned> text_symbols(const std::string& map);

// A fresh folder removed at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_file(const std::string& path, const Bytes& bytes);
void write_text(const std::string& path, const std::string& text);
Bytes read_file(const std::string& path);
std::string read_text(const std::string& path);

// An MZ header and image, built field by field.
struct MzImage {
    std::uint16_t lastpage = 0, fsize = 0, hsize = 2, minpara = 0, maxpara = 0xFFFF;
    std::uint16_t ss = 0, sp = 0, ip = 0, cs = 0, retab = 28;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> relocs;  // (offset, segment)
    Bytes image;
    // Fills lastpage and fsize from the header and image sizes, and makes
    // the header large enough for the relocation table.
    bool auto_size = true;
};
Bytes build_mz(const MzImage& mz);

// The path of a fixture tool (KV_NASM, KV_FASM, KV_BCC, and KV_GXX, the host
// C++ compiler that checks the C files); empty when missing.
std::string tool_path(const std::string& tool_env);

// Assembles `source` with the tool named by the environment variable `tool_env`
// (KV_NASM or KV_FASM) into `out`; returns false when the tool is missing or fails.
bool assemble(const std::string& tool_env, const std::string& source, const std::string& out);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};
// Runs the program with standard input from /dev/null (so headless).
RunResult run(const std::string& exe, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {});

// The path of one of the suite's programs in the build tree.
std::string program_path(const std::string& name);
// A file of the source tree (examples, fixtures).
std::string source_path(const std::string& rel);

}  // namespace kvtest
