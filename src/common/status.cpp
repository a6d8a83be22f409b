// The status window, message line and fatal-error end shared by the batch
// programs. Texts are CP437; the console backend maps them for the host.
#include "common/status.h"

#include "common/console.h"
#include "common/hostexit.h"

namespace kv {

namespace {

// CP437 codes of the box and block characters.
enum : unsigned char {
    // The S corners join a single vertical stroke to a double horizontal one, so they go with DH
    // and SV; the D set is double both ways.
    DTL = 0xC9, DH = 0xCD, DTR = 0xBB, DV = 0xBA, DBL = 0xC8, DBR = 0xBC,
    DLT = 0xCC, DRT = 0xB9, STL = 0xD5, STR = 0xB8, SBL = 0xD4, SBR = 0xBE,
    SV = 0xB3, FULL = 0xDB, UPPER = 0xDF,
};

// One byte is one screen column here, so the size() of a row is also its width.
std::string rep(unsigned char ch, std::size_t n) { return std::string(n, static_cast<char>(ch)); }
std::string ch(unsigned char c) { return std::string(1, static_cast<char>(c)); }

// Pads `row` with `fill` up to column `last_col` - 1, then puts `closing`.
std::string fill_to(std::string row, unsigned char fill, std::size_t col, unsigned char closing) {
    // Needs row.size() <= col - 1: the subtraction is unsigned and would wrap to a huge count. The
    // message window row holds 1 + 28 + 16 = 45 characters, so 78 - 1 - 45 = 32 fill characters
    // follow and `closing` lands in column 78.
    row += rep(fill, col - 1 - row.size());
    return row + ch(closing);
}

// A box row between two side characters: `side`, the text padded to 45, `side`.
std::string box_line(unsigned char side, std::string_view text) {
    std::string row = ch(side) + std::string(text);
    // The resize pads a short text and also cuts a long one, so the row is 47 wide whatever the
    // text.
    row.resize(46, ' ');
    return row + ch(side);
}

// The title must have 14 characters, hence the trailing blank in the callers' texts: 1 + 14 + 1 +
// 14 + 1 + 15 + 1 = 47, the width of the rows below.
std::vector<std::string> single_line_head(std::string_view title) {
    return {
        std::string(15, ' ') + ch(STL) + rep(DH, 14) + ch(STR) + std::string(16, ' '),
        ch(FULL) + rep(UPPER, 14) + ch(SV) + std::string(title) + ch(SV) + rep(UPPER, 15) + ch(FULL),
        ch(FULL) + std::string(14, ' ') + ch(SBL) + rep(DH, 14) + ch(SBR) + std::string(15, ' ') + ch(FULL),
    };
}

std::vector<std::string> dsx_box() {
    auto rows = single_line_head("DISASSEMBLING ");
    // Other code writes into these rows by fixed screen position, so moving a text here means
    // moving its field there. The box starts at (15, 7) and has three head rows, so the fifth text
    // is on row 14, and its nine blanks put "Current procedure" at column 25, where show_procedure
    // draws it again.
    const std::string_view body[] = {
        "              Phase :DSX",
        "              Pass  :",
        "",
        "         Current segment    :",
        "         Current procedure  :",
        "",
        "       Percentage processed    :",
        "       Segments processed      :",
        "",
        "",
    };
    for (auto t : body) rows.push_back(box_line(FULL, t));
    rows.push_back(rep(UPPER, 47));
    return rows;
}

// Empty texts are rows too: 3 head rows, 10 body rows and the bottom edge make the 14 rows of the
// box.
std::vector<std::string> prx_box() {
    auto rows = single_line_head("DECOMPILATION ");
    const std::string_view body[] = {
        "",
        "               Phase : PRX",
        "",
        "      Lines processed      :",
        "",
        "      Procedures processed :",
        "",
        "      Percentage processed :",
        "",
        "",
    };
    for (auto t : body) rows.push_back(box_line(FULL, t));
    rows.push_back(rep(UPPER, 47));
    return rows;
}

// Builds its own head because this title has 13 characters and the border is double: 1 + 14 + 1 +
// 13 + 1 + 16 + 1 = 47.
std::vector<std::string> trx_box() {
    std::vector<std::string> rows = {
        std::string(15, ' ') + ch(DTL) + rep(DH, 13) + ch(DTR) + std::string(17, ' '),
        ch(DTL) + rep(DH, 14) + ch(DV) + "DECOMPILATION" + ch(DV) + rep(DH, 16) + ch(DTR),
        ch(DV) + std::string(14, ' ') + ch(DBL) + rep(DH, 13) + ch(DBR) + std::string(16, ' ') + ch(DV),
    };
    const std::string_view body[] = {
        "            Phase :",
        "            Pass  :",
        "",
        "    Total number of procedures :",
        "    Total number of variables  :",
        "",
        "    Current procedure    :",
        "    Current action       :",
        "    Procedures processed       :",
        "",
    };
    for (auto t : body) rows.push_back(box_line(DV, t));
    rows.push_back(ch(DBL) + rep(DH, 45) + ch(DBR));
    return rows;
}

}  // namespace

// The title's length sets the width of the tab around it in rows 1 to 3. Rows 2 and 3 use 26
// columns besides the title before the fill, so a title may have at most 51 characters.
std::vector<std::string> frame_rows() {
    const std::size_t tl = kFrameTitle.size();
    std::vector<std::string> rows;
    rows.push_back(std::string(24, ' ') + ch(DTL) + rep(DH, tl) + ch(DTR));
    rows.push_back(fill_to(ch(DTL) + rep(DH, 23) + ch(DRT) + std::string(kFrameTitle) + ch(DLT), DH, 78, DTR));
    rows.push_back(fill_to(ch(DV) + std::string(23, ' ') + ch(DBL) + rep(DH, tl) + ch(DBR), ' ', 78, DV));
    const std::string side = fill_to(ch(DV), ' ', 78, DV);
    for (int r = 4; r <= 21; ++r) rows.push_back(side);
    rows.push_back(fill_to(ch(DLT) + rep(DH, 28) + " Message window ", DH, 78, DRT));
    // These two rows are the ones Msg_print blanks and writes.
    for (int r = 23; r <= 24; ++r) rows.push_back(side);
    rows.push_back(ch(DBL) + rep(DH, 76) + ch(DBR));
    return rows;
}

std::vector<std::string> box_rows(Program program) {
    switch (program) {
        case Program::Dsx: return dsx_box();
        case Program::Prx: return prx_box();
        case Program::Trx: return trx_box();
    }
    // Reached only by a value outside the enumerators; Draw_box then draws no rows.
    return {};
}

// Does not switch back to high intensity, unlike Draw_box.
void Draw_frame() {
    con_lowvideo();
    const auto rows = frame_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) con_puts_at(1, static_cast<int>(i) + 1, rows[i]);
}

void Draw_box(Program program) {
    con_lowvideo();
    const auto rows = box_rows(program);
    for (std::size_t i = 0; i < rows.size(); ++i) con_puts_at(15, 7 + static_cast<int>(i), rows[i]);
    con_highvideo();
}

void Msg_print(std::string_view label, std::string_view raw_text) {
    // Line ends in a message move nothing on the message rows.
    std::string text(raw_text);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Runs after the trailing line ends are gone, so they leave no blanks behind; an inner "\r\n"
    // becomes two blanks.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    // 76 blanks from column 2 end at column 77, which keeps the frame's sides in columns 1 and 78.
    const std::string blanks(76, ' ');
    con_puts_at(2, 23, blanks);
    con_puts_at(2, 24, blanks);
    con_gotoxy(2, 23);
    // Only the label may break the line. One '\n' leads from row 23 to row 24; a second would
    // reach the frame's bottom row.
    for (char c : label) {
        if (c == '\n')
            con_gotoxy(2, con_wherey() + 1);
        else
            con_putch(static_cast<std::uint8_t>(c));
    }
    con_lowvideo();
    con_cputs(text);
    con_highvideo();
    con_message_line(label, text);
    // Flushed last, so that the message is out before fatal_report waits for a key.
    con_flush();
}

void fatal_report(std::string_view label, const std::string& message, bool bell) {
    if (bell) beep();
    Msg_print(label, message);
    kbd_get();
    // Passes on the message with its line ends as given; only the copy made in Msg_print is
    // flattened.
    end_program(1, std::string(label) + message);
}

void beep() { con_bell(); }

void Dummy() { install_break_rule(); }

}  // namespace kv
