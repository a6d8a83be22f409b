/*
 * Supplies tests with temporary folders, file access, MZ files built in memory and child processes
 * with captured output. run() does the process work, and assemble() builds on it with the tool
 * that tool_path() finds. Tools and folders come from environment variables first, where an empty
 * value counts as unset, and from the KV_DEFAULT_ macros otherwise. The two file readers return an
 * empty result for a file that cannot be opened, so a caller who must tell the cases apart has to
 * check beforehand.
 */
#include "support/testutil.h"

#include <gtest/gtest.h>

#include "common/hostexit.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kvtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        path_ = fs::temp_directory_path() / ("kvtest-" + std::to_string(rd()));
        // create_directory returns false for a folder that already exists, so a number in use
        // leads to another try. Real errors, such as a read-only location, throw and end the loop.
        if (fs::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

// The exit is expected as a thrown kv::ProgramExit. A wrong status is recorded as a test failure,
// yet the message is still returned; other exceptions pass through to the caller.
std::string internal_error(void (*f)()) {
    try {
        f();
    } catch (const kv::ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        return e.message;
    }
    return "no error";
}

std::map<std::string, unsigned> text_symbols(const std::string& map) {
    std::map<std::string, unsigned> syms;
    std::istringstream in(map);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string module, name, seg, addr, flags;
        // The extraction is tested first, so headings and lines of fewer than five words are
        // skipped before their fields are looked at. An R anywhere in the flags word is enough.
        if (!(f >> module >> name >> seg >> addr >> flags) || seg != "0" || flags.find('R') == std::string::npos)
            continue;
        // The address is hexadecimal: "0010" becomes 16. If a name occurs twice, the later line
        // wins.
        syms[name] = static_cast<unsigned>(std::stoul(addr, nullptr, 16));
    }
    return syms;
}

// Spaces are removed before pairing, so "8B46" and "8B 46" give the same bytes. A single digit
// left at the end is ignored.
Bytes hex(std::string_view text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

Bytes read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {

// Writes a little-endian word, growing the buffer with zeros when the position lies past its end.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

Bytes build_mz(const MzImage& in) {
    // Works on a copy because the header size may grow. With retab 28 and ten relocations the
    // table ends at byte 68, and (28 + 40 + 15) / 16 gives 5 paragraphs, or 80 bytes.
    MzImage mz = in;
    // The header holds the relocation table when the sizes are automatic.
    if (mz.auto_size)
        mz.hsize = std::max<std::uint16_t>(mz.hsize, static_cast<std::uint16_t>((mz.retab + 4 * mz.relocs.size() + 15) / 16));
    Bytes b(static_cast<std::size_t>(mz.hsize) * 16, 0);
    const std::size_t total = b.size() + mz.image.size();
    // A total of 1000 bytes gives lastpage 488 and fsize 2; an exact multiple of 512 gives
    // lastpage 0. Without auto_size the caller's values are written even where they contradict the
    // image.
    const std::uint16_t lastpage = mz.auto_size ? static_cast<std::uint16_t>(total % 512) : mz.lastpage;
    const std::uint16_t fsize = mz.auto_size ? static_cast<std::uint16_t>((total + 511) / 512) : mz.fsize;
    // The order is the file layout: word i goes to offset 2 * i, which is where parse_mz looks for
    // it. The relocation count is taken from the list, whatever auto_size says.
    const std::uint16_t fields[] = {0x5A4D, lastpage, fsize, static_cast<std::uint16_t>(mz.relocs.size()),
                                    mz.hsize, mz.minpara, mz.maxpara, mz.ss, mz.sp, 0, mz.ip, mz.cs,
                                    mz.retab, 0};
    for (std::size_t i = 0; i < 14; ++i) put16(b, 2 * i, fields[i]);
    for (std::size_t i = 0; i < mz.relocs.size(); ++i) {
        put16(b, mz.retab + 4 * i, mz.relocs[i].first);
        put16(b, mz.retab + 4 * i + 2, mz.relocs[i].second);
    }
    b.resize(std::max(b.size(), static_cast<std::size_t>(mz.hsize) * 16));
    // If fixed sizes put relocation entries beyond hsize * 16, put16 has grown the buffer and the
    // image starts above them.
    b.insert(b.end(), mz.image.begin(), mz.image.end());
    return b;
}

std::string tool_path(const std::string& tool_env) {
    if (const char* env = std::getenv(tool_env.c_str()); env && *env) return env;
    const std::string built_in = tool_env == "KV_NASM"   ? KV_DEFAULT_NASM
                                 : tool_env == "KV_FASM" ? KV_DEFAULT_FASM
                                 : tool_env == "KV_BCC"  ? KV_DEFAULT_BCC
                                 : tool_env == "KV_GXX"  ? KV_DEFAULT_GXX
                                                         : "";
    // CMake leaves a value ending in NOTFOUND when its search fails, and this turns it into the
    // empty path that callers test for.
    return built_in.ends_with("NOTFOUND") ? std::string{} : built_in;
}

// `source` is the program text, not a path. It is written beside the output as `out` + ".asm" and
// stays there.
bool assemble(const std::string& tool_env, const std::string& source, const std::string& out) {
    const std::string tool = tool_path(tool_env);
    if (tool.empty()) return false;
    const std::string src = out + ".asm";
    write_text(src, source);
    std::vector<std::string> args;
    if (tool_env == "KV_NASM")
        args = {"-f", "bin", "-o", out, src};
    else
        args = {src, out};
    return run(tool, args).status == 0;
}


RunResult run(const std::string& exe, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        // putenv keeps the pointer instead of copying, which works because the child's copy of
        // `env` lasts until exec. The parent's environment is untouched.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execvp needs the closing null pointer. It returns only on failure, and the child then
        // exits with 127, which the caller sees as the status.
        argv.push_back(nullptr);
        ::execvp(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult r;
    // Read both pipes until the program has ended and they are drained; a
    // daemon it started may keep them open, so the end of the program, not
    // the end of the pipes, ends the run.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int st = 0;
    bool ended = false;
    for (;;) {
        // While the program runs, the wait ends after 20 ms so that its exit is noticed even if it
        // stays silent. Once it has ended, the poll just picks up what is already there.
        const int ready = ::poll(fds, 2, ended ? 0 : 20);
        bool got = false;
        for (int i = 0; ready > 0 && i < 2; ++i) {
            // A closed pipe has fd -1, which poll ignores. A hang-up must lead to a read too,
            // since it can come with data still unread, and the read of 0 bytes after that closes
            // the pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(n));
                got = true;
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (fds[0].fd < 0 && fds[1].fd < 0) break;
        // Leaves after a pass that read nothing. As the exit is checked after the reads, at least
        // one more pass follows it and collects output written just before the end.
        if (ended && !got) break;
        if (!ended && ::waitpid(pid, &st, WNOHANG) == pid) ended = true;
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    // Reached when the program closed both outputs before it was seen to end; waiting here gets
    // its status and leaves no zombie.
    if (!ended) ::waitpid(pid, &st, 0);
    // Death by a signal is reported as a shell does: signal 11 gives 139.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
}

std::string program_path(const std::string& name) {
    const char* dir = std::getenv("KV_BIN_DIR");
    return std::string(dir && *dir ? dir : KV_DEFAULT_BIN_DIR) + "/" + name;
}

std::string source_path(const std::string& rel) {
    const char* dir = std::getenv("KV_SOURCE_DIR");
    return std::string(dir && *dir ? dir : KV_DEFAULT_SOURCE_DIR) + "/" + rel;
}

}  // namespace kvtest
