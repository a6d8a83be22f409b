// Differential test against Capstone in 16-bit mode: every first byte
// 00..FF with every ModR/M byte, with displacement and immediate bytes that
// give positive, negative and sign-extended values, alone and after segment
// overrides, repeat prefixes and LOCK. Where both decoders accept a byte
// string, length, mnemonic and operands must agree. Every other difference
// must fall into one of the classes listed below, which the decoder rejects
// (or accepts) on purpose; each class must actually occur.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode_context.h"
#include "dsx/dsx.h"
#include "dsx/main.h"
#include "dsx/ops.h"
#include "dsx/pass.h"

namespace {

using namespace dectest;

// --- The byte strings -------------------------------------------------------------

// Bytes after the opcode and ModR/M: displacements and immediates.
const Bytes kTails[] = {
    {0x34, 0x12, 0x78, 0x56, 0x9A, 0xBC},  // positive words and bytes
    {0xFC, 0xFF, 0x80, 0x7F, 0x01, 0x02},  // negative byte displacements, -128, 127
};

const std::vector<Bytes> kPrefixes = {
    {0x26}, {0x2E}, {0x36}, {0x3E}, {0xF2}, {0xF3}, {0xF0},
    {0xF3, 0x26}, {0x26, 0xF3}, {0x2E, 0xF2}, {0x26, 0x26}, {0xF3, 0xF3},
};

void for_each_string(bool with_prefixes, const std::function<void(const Bytes&)>& f) {
    for (int op = 0; op < 256; ++op)
        for (int modrm = 0; modrm < 256; ++modrm) {
            for (const Bytes& tail : kTails) {
                Bytes b{static_cast<std::uint8_t>(op), static_cast<std::uint8_t>(modrm)};
                b.insert(b.end(), tail.begin(), tail.end());
                f(b);
            }
            if (!with_prefixes) continue;
            for (const Bytes& pre : kPrefixes) {
                Bytes b = pre;
                b.push_back(static_cast<std::uint8_t>(op));
                b.push_back(static_cast<std::uint8_t>(modrm));
                b.insert(b.end(), kTails[0].begin(), kTails[0].end());
                f(b);
            }
        }
}

// The prefixes in front of the opcode, as Capstone and the processor see them.
struct Parsed {
    int segs = 0;
    bool lock = false;
    bool rep_before_other = false;  // a repeat prefix not followed by a string instruction or override
    std::uint8_t op = 0, modrm = 0;
    unsigned reg() const { return (modrm >> 3) & 7; }
    unsigned mod() const { return modrm >> 6; }
};

bool is_seg_prefix(std::uint8_t b) { return (b & 0xE7) == 0x26; }
bool is_string_op(std::uint8_t b) { return (b >= 0xA4 && b <= 0xA7) || (b >= 0xAA && b <= 0xAF); }

Parsed parse(const Bytes& b) {
    Parsed p;
    std::size_t i = 0;
    for (; i + 1 < b.size(); ++i) {
        const std::uint8_t x = b[i];
        if (is_seg_prefix(x)) {
            ++p.segs;
        } else if (x == 0xF2 || x == 0xF3) {
            if (!is_seg_prefix(b[i + 1]) && !is_string_op(b[i + 1])) p.rep_before_other = true;
        } else if (x == 0xF0) {
            p.lock = true;
        } else {
            break;
        }
    }
    p.op = b[i];
    p.modrm = b[i + 1];
    return p;
}

// --- Both decoders ------------------------------------------------------------------

struct Capstone {
    csh h = 0;
    cs_insn* insn = nullptr;
    Capstone() {
        if (cs_open(CS_ARCH_X86, CS_MODE_16, &h) != CS_ERR_OK) return;
        cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
        insn = cs_malloc(h);
    }
    ~Capstone() {
        if (insn) cs_free(insn, 1);
        if (h) cs_close(&h);
    }
    bool decode(const Bytes& b) {
        const std::uint8_t* code = b.data();
        std::size_t size = b.size();
        std::uint64_t addr = kOrg;
        return cs_disasm_iter(h, &code, &size, &addr, insn);
    }
    std::string text() const { return std::string(insn->mnemonic) + " " + insn->op_str; }
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hex_of(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", unsigned{x});
        s += buf;
    }
    return s;
}

bool is_plain_string(int cmd) { return cmd >= dsx::CMD_MOVSB && cmd <= dsx::CMD_STOSW; }
bool is_override_string(int cmd) { return cmd >= dsx::CMD_STOS && cmd <= dsx::CMD_SCAS; }

// --- Operands in one notation for both decoders -------------------------------------

std::string imm_text(unsigned v, unsigned mask) { return "imm:" + std::to_string(v & mask); }

std::string mem_text(const std::string& seg, const char* base, const char* index, unsigned disp, int size) {
    return "mem:" + seg + ":" + base + "+" + index + "+" + std::to_string(disp & 0xFFFF) + "/" + std::to_string(size);
}

constexpr const char* kBase[8] = {"bx", "bx", "bp", "bp", "si", "di", "bp", "bx"};
constexpr const char* kIndex[8] = {"si", "di", "si", "di", "", "", "", ""};

std::vector<std::string> our_operands(const dsx::Asmcmd& a) {
    std::vector<std::string> out;
    const std::string seg = a.seg == dsx::kNoSeg ? "" : lower(dsx::getreg(a.seg));
    const int size = a.size == dsx::SZ_BYTE ? 1 : a.size == dsx::SZ_WORD ? 2 : 4;
    for (int i = 0; i < a.argnum; ++i) {
        const dsx::operand& o = a.operand[i];
        const dsx::mem& m = o.op.mem;
        switch (o.mode) {
        case dsx::OP_REG: out.push_back(lower(dsx::getreg(o.op.reg))); break;
        case dsx::OP_INDEX:
            out.push_back(mem_text(seg, kBase[m.indi], kIndex[m.indi], (m.flg & dsx::MF_DISP) ? m.disp.off() : 0, size));
            break;
        case dsx::OP_DIRECT: out.push_back(mem_text(seg, "", "", m.disp.off(), size)); break;
        case dsx::OP_IMM: {
            const bool byte = (m.flg & dsx::MF_IMM8) && !(m.flg & dsx::MF_SIGNEXT);
            out.push_back(imm_text(m.disp.off(), byte ? 0xFF : 0xFFFF));
            break;
        }
        case dsx::OP_FAR_PRC:
        case dsx::OP_FAR_LBL:
            out.push_back(imm_text(m.disp.seg(), 0xFFFF));
            out.push_back(imm_text(m.disp.off(), 0xFFFF));
            break;
        default: out.push_back(imm_text(m.disp.off(), 0xFFFF)); break;  // branch targets
        }
    }
    return out;
}

std::string cs_reg(const Capstone& cs, unsigned reg) {
    const char* name = reg == X86_REG_INVALID ? "" : cs_reg_name(cs.h, reg);
    return name ? name : "";
}

std::vector<std::string> cs_operands(const Capstone& cs) {
    std::vector<std::string> out;
    const cs_x86& x = cs.insn->detail->x86;
    for (int i = 0; i < x.op_count; ++i) {
        const cs_x86_op& o = x.operands[i];
        if (o.type == X86_OP_REG) out.push_back(cs_reg(cs, o.reg));
        if (o.type == X86_OP_IMM)
            out.push_back(imm_text(static_cast<unsigned>(o.imm), o.size == 1 ? 0xFF : 0xFFFF));
        if (o.type == X86_OP_MEM)
            out.push_back(mem_text(cs_reg(cs, o.mem.segment), cs_reg(cs, o.mem.base).c_str(),
                                   cs_reg(cs, o.mem.index).c_str(), static_cast<unsigned>(o.mem.disp), o.size));
    }
    return out;
}

std::string segment_prefix(const Capstone& cs) {
    switch (cs.insn->detail->x86.prefix[1]) {
    case 0x26: return "es";
    case 0x2E: return "cs";
    case 0x36: return "ss";
    case 0x3E: return "ds";
    default: return "";
    }
}

// Capstone's spelling of our mnemonic.
std::string expected_mnemonic(const dsx::Asmcmd& a) {
    static const std::map<std::string, std::string> alias = {
        {"jnb", "jae"},     {"jnbe", "ja"},    {"jnl", "jge"},  {"jnle", "jg"},
        {"loopnz", "loopne"}, {"loopz", "loope"}, {"retn", "ret"}, {"xlat", "xlatb"},
    };
    std::string m(dsx::cmd_mnemonic(a.cmd));
    if (is_override_string(a.cmd)) m += a.size == dsx::SZ_BYTE ? "b" : "w";
    if (a.cmd == dsx::CMD_CALL && (a.size == dsx::SZ_DWORD || a.operand[0].mode == dsx::OP_FAR_PRC)) m = "lcall";
    if (a.cmd == dsx::CMD_JMP && (a.size == dsx::SZ_DWORD || a.operand[0].mode == dsx::OP_FAR_LBL)) m = "ljmp";
    if (const auto it = alias.find(m); it != alias.end()) m = it->second;
    return m;
}

// Capstone's mnemonic without the prefix words it puts in front. Capstone 4
// names CBW and CWD by their 32-bit forms in 16-bit mode.
std::string cs_mnemonic(const Capstone& cs) {
    std::string m = cs.insn->mnemonic;
    for (const char* p : {"rep ", "repe ", "repne ", "lock "})
        if (m.rfind(p, 0) == 0) m = m.substr(std::string(p).size());
    if (m == "cwde") return "cbw";
    if (m == "cdq") return "cwd";
    return m;
}

std::string without_size(const std::string& s) { return s.substr(0, s.rfind('/')); }

// Where both decoders accept: empty when they agree, else what differs.
// The normalizations: string instructions without an override are recorded
// without their implicit operands; STOS and SCAS address ES:[DI] whatever
// the override, so the override is compared as the prefix; XCHG and TEST
// are compared without operand order; INT 3 is written by Capstone without
// its number; ESC is compared by length and memory operand only; Capstone
// gives the far pointer of LES and LDS the size of a word.
std::string compare(const dsx::Asmcmd& a, unsigned len, const Capstone& cs) {
    if (len != cs.insn->size) return "length " + std::to_string(len) + " vs " + std::to_string(cs.insn->size);
    const bool esc = a.cmd == dsx::CMD_ESC;
    if (!esc && expected_mnemonic(a) != cs_mnemonic(cs) && !(a.cmd == dsx::CMD_INT && cs_mnemonic(cs) == "int3"))
        return "mnemonic " + expected_mnemonic(a);
    if (is_plain_string(a.cmd) || a.cmd == dsx::CMD_XLAT || cs_mnemonic(cs) == "int3") return "";
    std::vector<std::string> ours = our_operands(a), theirs = cs_operands(cs);
    if (esc) {
        if (a.operand[0].mode == dsx::OP_REG) return "";
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(), [](const std::string& s) { return s.rfind("mem:", 0) != 0; }),
                     theirs.end());
        for (auto* v : {&ours, &theirs})
            for (std::string& s : *v) s = without_size(s);  // coprocessor operand sizes vary
    }
    if (a.cmd == dsx::CMD_LES || a.cmd == dsx::CMD_LDS) {
        if (ours.size() == 2 && ours[1].ends_with("/4")) ours[1] = without_size(ours[1]) + "/2";
    }
    if (is_override_string(a.cmd)) {
        if (lower(dsx::getreg(a.seg)) != segment_prefix(cs)) return "override";
        const int want = a.pref == dsx::CMD_REPZ ? 0xF3 : a.pref == dsx::CMD_REPNZ ? 0xF2 : 0;
        if (cs.insn->detail->x86.prefix[0] != want) return "repeat prefix";
        theirs.erase(std::remove_if(theirs.begin(), theirs.end(), [](const std::string& s) { return s.rfind("mem:", 0) != 0; }),
                     theirs.end());
        for (std::string& s : theirs) s = "mem:" + lower(dsx::getreg(a.seg)) + s.substr(s.find(':', 4));
    }
    if (a.cmd == dsx::CMD_XCHG || a.cmd == dsx::CMD_TEST) {
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
    }
    if (ours != theirs) {
        std::string s = "operands";
        for (const std::string& o : ours) s += " " + o;
        s += " vs";
        for (const std::string& o : theirs) s += " " + o;
        return s;
    }
    return "";
}

// --- The classes of deliberate differences --------------------------------------------

struct Class {
    const char* name;
    std::function<bool(const Parsed&, const Decoded&, const Capstone&)> holds;
};

bool has_memory_operand(const Capstone& cs) {
    const cs_x86& x = cs.insn->detail->x86;
    for (int i = 0; i < x.op_count; ++i)
        if (x.operands[i].type == X86_OP_MEM) return true;
    return false;
}

bool is_last(const Decoded&) { return dsx::options.pass == dsx::options.npass; }

// Byte strings that Capstone accepts and the decoder rejects on purpose.
const std::vector<Class> kRejected = {
    {"LOCK (F0) is an instruction of its own, never a prefix", [](const Parsed& p, const Decoded&, const Capstone&) { return p.lock; }},
    {"opcodes of later processors: 0F, 60..6F (with the 386 prefixes 64..67), C0, C1, C8, C9",
     [](const Parsed& p, const Decoded&, const Capstone&) {
         return p.op == 0x0F || (p.op >= 0x60 && p.op <= 0x6F) || p.op == 0xC0 || p.op == 0xC1 || p.op == 0xC8 ||
                p.op == 0xC9;
     }},
    {"undocumented D6 and F1", [](const Parsed& p, const Decoded&, const Capstone&) { return p.op == 0xD6 || p.op == 0xF1; }},
    {"two segment overrides", [](const Parsed& p, const Decoded&, const Capstone&) { return p.segs >= 2; }},
    {"segment override before MOVS or CMPS",
     [](const Parsed& p, const Decoded&, const Capstone&) { return p.segs && p.op >= 0xA4 && p.op <= 0xA7; }},
    {"repeat prefix before an instruction that is no string instruction",
     [](const Parsed& p, const Decoded&, const Capstone&) { return p.rep_before_other; }},
    {"F6, F7 /1 (another encoding of TEST)",
     [](const Parsed& p, const Decoded&, const Capstone&) { return (p.op == 0xF6 || p.op == 0xF7) && p.reg() == 1; }},
    {"D0..D3 /6 (another encoding of SHL)",
     [](const Parsed& p, const Decoded&, const Capstone&) { return p.op >= 0xD0 && p.op <= 0xD3 && p.reg() == 6; }},
    {"D4, D5 with a base other than 0Ah",
     [](const Parsed& p, const Decoded&, const Capstone&) { return (p.op == 0xD4 || p.op == 0xD5) && p.modrm != 0x0A; }},
    {"8F /0 with a register operand in the last pass",
     [](const Parsed& p, const Decoded& d, const Capstone&) { return p.op == 0x8F && p.modrm >= 0xC0 && p.reg() == 0 && is_last(d); }},
    {"8C, 8E with segment register field 4..7, and MOV CS, r/m",
     [](const Parsed& p, const Decoded&, const Capstone&) { return (p.op == 0x8C || p.op == 0x8E) && (p.reg() > 3 || (p.op == 0x8E && p.reg() == 1)); }},
    {"C4, C5 with a register operand (VEX prefixes of later processors)",
     [](const Parsed& p, const Decoded&, const Capstone&) { return (p.op == 0xC4 || p.op == 0xC5) && p.mod() == 3; }},
    {"segment override before an instruction without a memory operand",
     [](const Parsed& p, const Decoded&, const Capstone& cs) { return p.segs > 0 && !has_memory_operand(cs); }},
};

// Byte strings that the decoder accepts and Capstone rejects, or decodes
// differently.
const std::vector<Class> kAccepted = {
    {"LOCK (F0) is an instruction of its own, never a prefix",
     [](const Parsed& p, const Decoded& d, const Capstone&) { return p.lock && d.rec.cmd == dsx::CMD_LOCK && d.len == 1; }},
    {"C6, C7 with a reg field other than 0 (taken as MOV r/m, immediate)",
     [](const Parsed& p, const Decoded& d, const Capstone&) { return (p.op == 0xC6 || p.op == 0xC7) && p.reg() != 0 && d.rec.cmd == dsx::CMD_MOV; }},
    {"FF /3, /5 with a register operand",
     [](const Parsed& p, const Decoded& d, const Capstone&) {
         return p.op == 0xFF && (p.reg() == 3 || p.reg() == 5) && p.mod() == 3 && d.rec.size == dsx::SZ_DWORD;
     }},
    {"ESC forms that are no coprocessor instruction",
     [](const Parsed& p, const Decoded& d, const Capstone&) { return p.op >= 0xD8 && p.op <= 0xDF && d.rec.cmd == dsx::CMD_ESC; }},
};

struct Tally {
    long checked = 0, agreed = 0, both_rejected = 0, failures = 0;
    std::map<std::string, long> classes;
    std::set<std::uint8_t> accepted_ops, agreed_ops;  // opcodes after the prefixes
    // Failures by opcode and kind of difference, with the first example.
    std::map<std::string, std::pair<long, std::string>> kinds;

    void fail(const Bytes& b, const std::string& why) {
        ++failures;
        char key[8];
        std::snprintf(key, sizeof key, "%02X ", unsigned{parse(b).op});
        auto& k = kinds[key + why.substr(0, why.find(' '))];
        if (k.first++ == 0) k.second = hex_of(b) + ": " + why;
    }
};

const Class* find_class(const std::vector<Class>& list, const Parsed& p, const Decoded& d, const Capstone& cs) {
    for (const Class& c : list)
        if (c.holds(p, d, cs)) return &c;
    return nullptr;
}

void check_string(const Bytes& b, Capstone& cs, Tally& t) {
    ++t.checked;
    const Decoded d = decode(b);
    const bool ours = d.rc == 0;
    const bool theirs = cs.decode(b);
    if (ours && !parse(b).lock) t.accepted_ops.insert(parse(b).op);
    if (!ours && d.rc != dsx::RC_INVALID) t.fail(b, "recovery code " + std::to_string(d.rc));
    if (!ours && !theirs) {
        ++t.both_rejected;
        return;
    }
    const Parsed p = parse(b);
    const Class* c = nullptr;
    if (ours && theirs) {
        const std::string why = compare(d.rec, d.len, cs);
        if (why.empty()) {
            ++t.agreed;
            t.agreed_ops.insert(parse(b).op);
            return;
        }
        c = find_class(kAccepted, p, d, cs);
        if (!c) return t.fail(b, why + " [" + cs.text() + "]");
    } else if (ours) {
        c = find_class(kAccepted, p, d, cs);
        if (!c) return t.fail(b, "only we accept");
    } else {
        c = find_class(kRejected, p, d, cs);
        if (!c) return t.fail(b, "only Capstone accepts [" + cs.text() + "]");
    }
    ++t.classes[c->name];
}

void report(const char* title, const Tally& t) {
    std::printf("%s: %ld byte strings, %ld agree, %ld rejected by both\n", title, t.checked, t.agreed, t.both_rejected);
    for (const auto& [name, n] : t.classes) std::printf("  %8ld  %s\n", n, name.c_str());
    for (const auto& [key, k] : t.kinds) ADD_FAILURE() << k.first << " like " << k.second;
    EXPECT_EQ(t.failures, 0);
    // No class swallows a whole opcode: every opcode the decoder accepts
    // agrees with Capstone somewhere (LOCK, an instruction here, is a prefix
    // there).
    for (std::uint8_t op : t.accepted_ops)
        EXPECT_TRUE(t.agreed_ops.count(op)) << "opcode never agrees: " << unsigned{op};
}

TEST(DecoderCapstone, EveryFormAgreesOrIsADeliberateDifference) {
    Capstone cs;
    ASSERT_NE(cs.insn, nullptr);
    setup(kLast);
    Tally t;
    for_each_string(true, [&](const Bytes& b) { check_string(b, cs, t); });
    report("last pass", t);
    for (const auto* list : {&kRejected, &kAccepted})
        for (const Class& c : *list) EXPECT_GT(t.classes[c.name], 0) << "class never met: " << c.name;
}

// Before the last pass, labels and procedures are defined at the targets
// and POP of a register in the long form is accepted.
TEST(DecoderCapstone, PassBeforeTheLastAgreesToo) {
    Capstone cs;
    ASSERT_NE(cs.insn, nullptr);
    Tally t;
    long n = 0;
    for_each_string(false, [&](const Bytes& b) {
        if (n++ % 1000 == 0) setup(kMiddle);  // the label and procedure tables fill up
        check_string(b, cs, t);
    });
    report("pass 2", t);
    EXPECT_EQ(t.classes.count("8F /0 with a register operand in the last pass"), 0u);
}

}  // namespace
