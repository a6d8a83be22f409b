// The disassembler's warning routine: a notice shown on the message line and
// written as a comment line into the listing, in the data pass only.
#include "dsx/dsxscr.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "common/console.h"
#include "dsx/main.h"
#include "dsx/output.h"

namespace dsx {

void warn_text(int err, const std::string& message) {
    if (!is_data_pass()) return;
    kv::beep();
    kv::Msg_print("MESSAGE : ", message);
    // One comment line: a line end inside the text would break the listing.
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > kv::kMsgBufSize - 2) line.resize(kv::kMsgBufSize - 2);
    output_text(";" + line);
    outputnl();
    // The pause lets a user read the notice; nobody reads a headless screen.
    if (kv::console_kind() == kv::ConsoleKind::Terminal) std::this_thread::sleep_for(std::chrono::milliseconds(700));
    if (err != 0) kv::Msg_print("MESSAGE : ", std::strerror(err));
}

}  // namespace dsx
