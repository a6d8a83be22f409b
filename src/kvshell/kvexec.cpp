// Child programs on the host: finding a program (the phases in the shell's
// own directory first, then along PATH), the command interpreter (COMSPEC,
// SHELL, /bin/sh), starting a program with its argument vector and waiting
// for its exit status. A phase's error stream is kept in a temporary file
// so that its last message can be shown in the shell's message window.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/msgfmt.h"
#include "kvshell/kvshell.h"

extern char** environ;

namespace kvshell {

namespace {

std::vector<std::string> path_dirs() {
    const char* path = std::getenv("PATH");
    const std::string text = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> dirs;
    std::size_t i = 0;
    for (;;) {
        const std::size_t end = text.find(':', i);
        const std::string dir = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        dirs.push_back(dir.empty() ? "." : dir);
        if (end == std::string::npos) return dirs;
        i = end + 1;
    }
}

bool executable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> search_dirs(const Shell& sh, ChildKind kind) {
    std::vector<std::string> dirs = path_dirs();
    if (kind == ChildKind::Phase && !sh.own_dir.empty()) dirs.insert(dirs.begin(), sh.own_dir);
    return dirs;
}

// The last line with text in what the child wrote on its error stream.
std::string last_line(std::FILE* f) {
    std::string text, line, last;
    std::rewind(f);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        line = text.substr(i, end - i);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) last = line;
        i = end + 1;
    }
    return last;
}

int wait_for(pid_t pid) {
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// The child gets the keyboard signals back: the shell ignores Ctrl-C for
// itself, and an ignored signal would stay ignored across exec.
struct SpawnSetup {
    posix_spawnattr_t attr{};
    posix_spawn_file_actions_t actions{};
    SpawnSetup(std::FILE* err_file) {
        posix_spawnattr_init(&attr);
        sigset_t def, none;
        sigemptyset(&def);
        sigaddset(&def, SIGINT);
        sigaddset(&def, SIGQUIT);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attr, &def);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        posix_spawn_file_actions_init(&actions);
        if (err_file) posix_spawn_file_actions_adddup2(&actions, fileno(err_file), STDERR_FILENO);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

ChildResult spawn_and_wait(const std::string& path, const std::vector<std::string>& argv, std::FILE* err_file) {
    SpawnSetup setup(err_file);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (const int rc = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, args.data(), environ); rc != 0)
        return {false, -1, kv::format("Can't start %s: %s", argv[0], std::strerror(rc))};
    return {true, wait_for(pid), {}};
}

}  // namespace

std::string own_directory() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string{} : exe.parent_path().string();
}

std::string interpreter() {
    for (const char* var : {"COMSPEC", "SHELL"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "/bin/sh";
}

std::string find_program(const std::string& name, const std::vector<std::string>& dirs) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return executable(name) ? name : std::string{};
    for (const std::string& dir : dirs)
        if (const std::string path = dir + "/" + name; executable(path)) return path;
    return {};
}

ChildResult run_real_child(const Shell& sh, ChildKind kind, const std::vector<std::string>& argv) {
    if (argv.empty()) return {};
    const std::string path = find_program(argv[0], search_dirs(sh, kind));
    if (path.empty()) return {false, -1, kv::format("Can't start %s: not found", argv[0])};
    if (kind == ChildKind::Interpreter && argv.size() == 1)
        std::cout << "\nKORVEX: type 'exit' to return to the menu.\n" << std::flush;
    std::FILE* err_file = kind == ChildKind::Phase ? std::tmpfile() : nullptr;
    ChildResult r = spawn_and_wait(path, argv, err_file);
    if (err_file) {
        if (r.started) r.message = last_line(err_file);
        std::fclose(err_file);
    }
    return r;
}

ChildResult Execute(Shell& sh, ChildKind kind, const std::vector<std::string>& argv) {
    // The suspension shows pending drawing itself; a flush here would take
    // the terminal back between two phases and wipe the first one's box.
    kv::console_suspend(kind != ChildKind::Phase);
    ChildResult r = sh.run_child(kind, argv);
    kv::console_resume();
    return r;
}

}  // namespace kvshell
