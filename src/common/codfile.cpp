// Byte layout of the ".COD" records and the ".GLB" tables.
#include "common/codfile.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace kv::cod {

namespace {

// Indexed by the code itself, so the names must stand in the order of Instr_codes.
constexpr std::string_view kCodeNames[] = {
    "I_NOP", "I_MOV", "I_PUSH", "I_POP", "I_XCHG", "I_XLAT", "I_IN", "I_OUT", "I_LEA", "I_LDS",
    "I_LES", "I_LAHF", "I_SAHF", "I_PUSHF", "I_POPF", "I_ADD", "I_ADC", "I_AAA", "I_DAA", "I_INC",
    "I_SUB", "I_AAS", "I_DAS", "I_DEC", "I_NEG", "I_CMP", "I_MUL", "I_IMUL", "I_AAM", "I_SBB",
    "I_AAD", "I_DIV", "I_IDIV", "I_CBW", "I_CWD", "I_NOT", "I_AND", "I_OR", "I_XOR", "I_TEST",
    "I_SAL", "I_SAR", "I_SHR", "I_ROL", "I_ROR", "I_RCL", "I_RCR", "I_JZ", "I_JNZ", "I_JS",
    "I_JNS", "I_JO", "I_JNO", "I_JP", "I_JNP", "I_JB", "I_JNB", "I_JBE", "I_JA", "I_JL",
    "I_JGE", "I_JLE", "I_JG", "I_JCXZ", "I_LOOP", "I_LOOPE", "I_LOOPNE", "I_CALL", "I_RET", "I_JMP",
    "I_REP", "I_REPE", "I_REPNE", "I_MOVS", "I_MOVSB", "I_MOVSW", "I_CMPS", "I_CMPSB", "I_CMPSW", "I_SCAS",
    "I_SCASB", "I_SCASW", "I_LODS", "I_LODSB", "I_LODSW", "I_STOS", "I_STOSB", "I_STOSW", "I_STC", "I_CLC",
    "I_CMC", "I_STD", "I_CLD", "I_STI", "I_CLI", "I_HLT", "I_WAIT", "I_ESC", "I_LOCK", "I_INT",
    "I_INTO", "I_IRET", "COD_LABEL", "COD_PROCSTART", "COD_PROCEND", "COD_CODEND", "COD_COMMENT",
    "COD_ASSUME", "COD_DB", "COD_DW", "COD_DD", "COD_ENDS", "COD_EQU", "COD_EXTRN", "COD_INCLUDE",
    "COD_SEGMENT", "COD_PAGE", "COD_TITLE", "COD_SUBTTL", "COD_NOTHING",
};
// COD_NOTHING is the last code, 119, so the table needs 120 names. This checks the count only: two
// names in each other's place would still compile.
static_assert(std::size(kCodeNames) == COD_NOTHING + 1, "one name per code");

// Writes byte by byte, low byte first, so the result is the same on any host; bits above the low
// 16 are dropped.
void put16(std::uint8_t* p, unsigned v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
    put16(p, v & 0xFFFFu);
    put16(p + 2, v >> 16);
}
unsigned get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t get32(const std::uint8_t* p) {
    return get16(p) | (static_cast<std::uint32_t>(get16(p + 2)) << 16);
}

// The operand's bit-field word: size 0-1, mode 2-3, seg_pref 4-6, reg1 7-11,
// reg2 12-13, rel 14.
unsigned pack_bits(const Operand_t& o) {
    // Each field is cut to its width, so an oversized value cannot spill into its neighbour. Size
    // 2, mode 1 and reg1 11 (R_AX) give 2 + (1 << 2) + (11 << 7) = 0x0586.
    return (o.size & 3u) | ((o.mode & 3u) << 2) | ((o.seg_pref & 7u) << 4) |
           ((o.reg1 & 31u) << 7) | ((o.reg2 & 3u) << 12) | (o.rel ? 1u << 14 : 0u);
}
// The inverse of pack_bits; bit 15 is ignored.
void unpack_bits(unsigned w, Operand_t& o) {
    o.size = static_cast<std::uint8_t>(w & 3u);
    o.mode = static_cast<std::uint8_t>((w >> 2) & 3u);
    o.seg_pref = static_cast<std::uint8_t>((w >> 4) & 7u);
    o.reg1 = static_cast<std::uint8_t>((w >> 7) & 31u);
    o.reg2 = static_cast<std::uint8_t>((w >> 12) & 3u);
    o.rel = ((w >> 14) & 1u) != 0;
}

// Seven bytes: the type, the bit-field word and the name code. Two operands after the code byte
// make the 15 of a record.
void encode_operand(const Operand_t& o, std::uint8_t* p) {
    p[0] = o.type;
    put16(p + 1, pack_bits(o));
    put32(p + 3, o.name_code);
}
// The first eight bytes of an unpacked operand (type, size, mode,
// seg_pref, reg1, reg2, rel, a spare byte) as one little-endian word: the
// fields of a bit-field word set in it, for the low and the high byte of
// the word. Decoding then takes two table reads instead of a shift and a
// mask per field.
struct Field_at {
    // Where the field starts in the bit-field word, its width there, and its byte offset in
    // Operand_t.
    unsigned first_bit, bits, byte;
};
// The byte numbers are the member offsets of Operand_t. Moving size, mode, seg_pref, reg1 or reg2
// there needs the same change here, as kHeadInOneWord tests only the places of rel and name_code.
constexpr Field_at kFieldsAt[] = {{0, 2, 1}, {2, 2, 2}, {4, 3, 3}, {7, 5, 4}, {12, 2, 5}, {14, 1, 6}};

// Spreads the packed fields out to one byte each; byte 0, the type, stays zero for the caller to
// fill. The word 0x0586 gives 0x0B00010200: size 2 in byte 1, mode 1 in byte 2, reg1 11 in byte 4.
constexpr std::uint64_t head_of_bits(unsigned w) {
    std::uint64_t head = 0;
    for (const Field_at& f : kFieldsAt)
        head |= static_cast<std::uint64_t>((w >> f.first_bit) & ((1u << f.bits) - 1)) << (8 * f.byte);
    return head;
}

// Row v holds the fields of the word v << shift. A field may straddle the two bytes, since its
// parts join by OR: in 0x0586 the low byte 0x86 gives bit 0 of reg1 and the high byte 0x05 gives
// bits 1 and 3, together 1 | 10 = 11.
template <unsigned shift, std::size_t n>
constexpr std::array<std::uint64_t, n> head_table() {
    std::array<std::uint64_t, n> table{};
    for (unsigned v = 0; v < n; ++v) table[v] = head_of_bits(v << shift);
    return table;
}
// Bit 15 of the word is not a field: the high byte's table has 128 rows.
constexpr auto kHeadOfLow = head_table<0, 256>();
constexpr auto kHeadOfHigh = head_table<8, 128>();

// The table route needs byte 0 of the struct to be the low byte of the word, and name_code to
// start just past the eight bytes written. Where this does not hold, the operand code below works
// field by field.
constexpr bool kHeadInOneWord = std::endian::native == std::endian::little && sizeof(Operand_t) == 12 &&
                                offsetof(Operand_t, rel) == 6 && offsetof(Operand_t, name_code) == 8;

// Every field of `o` is set.
void decode_operand_to(const std::uint8_t* p, Operand_t& o) {
    if (kHeadInOneWord) {
        // The mask drops bit 15 and keeps the index within the 128 rows. The byte for rel can only
        // become 0 or 1, so it is a valid bool.
        const std::uint64_t head = p[0] | kHeadOfLow[p[1]] | kHeadOfHigh[p[2] & 0x7Fu];
        // The operand is trivially copyable: its bytes may be set so.
        std::memcpy(static_cast<void*>(&o), &head, sizeof head);
    } else {
        o.type = p[0];
        unpack_bits(get16(p + 1), o);
    }
    o.name_code = get32(p + 3);
}

}  // namespace

std::string_view instr_code_name(unsigned code) {
    return code < std::size(kCodeNames) ? kCodeNames[code] : "?";
}

// Every code not listed counts as an instruction, the directive classes and values outside the
// enumeration included, so decoding has a body for any code byte.
Body body_of(unsigned code) {
    switch (code) {
    case COD_PROCSTART:
    case COD_PROCEND:
    case COD_CODEND: return Body::Proc;
    case COD_LABEL: return Body::Label;
    case COD_COMMENT: return Body::Comment;
    default: return Body::Instr;
    }
}

namespace {

// An instruction record as two overlapping little-endian words (bytes 0-7
// and 7-14, byte 7 in both): two whole stores, which a reader of the
// record's words takes straight from the store buffer, where fifteen byte
// stores would make it wait until they have all landed.
void encode_instr_words(const Record_t& r, std::uint8_t* b) {
    const Operand_t& x = r.instr[0];
    const Operand_t& y = r.instr[1];
    const std::uint64_t low = static_cast<std::uint8_t>(r.code) | (std::uint64_t{x.type} << 8) |
                              (std::uint64_t{pack_bits(x)} << 16) | (std::uint64_t{x.name_code} << 32);
    // The second store overwrites byte 7, so its lowest byte must repeat the top byte of the first
    // name code: for 0x12345678 both words put 0x12 there.
    const std::uint64_t high = (x.name_code >> 24) | (std::uint64_t{y.type} << 8) |
                               (std::uint64_t{pack_bits(y)} << 16) | (std::uint64_t{y.name_code} << 32);
    std::memcpy(b, &low, sizeof low);
    // Bytes 7 to 14: the store ends exactly at the record's fifteenth byte.
    std::memcpy(b + 7, &high, sizeof high);
}

}  // namespace

RecordBytes encode_record(const Record_t& r) {
    RecordBytes b;
    // The buffer is still unset here, which is fine because the two stores cover all of it.
    if (std::endian::native == std::endian::little && body_of(r.code) == Body::Instr) {
        encode_instr_words(r, b.data());
        return b;
    }
    // The procedure body fills the record only up to byte 5 and the label body up to byte 7. The
    // rest must be zero, as it goes to the file and is compared by same_encoding.
    b.fill(0);
    b[0] = static_cast<std::uint8_t>(r.code);
    switch (body_of(r.code)) {
    case Body::Proc:
        b[1] = r.proc.size;
        put32(&b[2], r.proc.name);
        break;
    case Body::Label:
        b[1] = r.label.size;
        put32(&b[2], r.label.name_code);
        put16(&b[6], r.label.ref_num);
        break;
    case Body::Comment:
        std::copy(r.text.begin(), r.text.end(), b.begin() + 1);
        break;
    // Reached only on a host that is not little-endian; gives the same bytes as
    // encode_instr_words.
    case Body::Instr:
        encode_operand(r.instr[0], &b[1]);
        encode_operand(r.instr[1], &b[8]);
        break;
    }
    return b;
}

namespace {

// The bits of the first eight bytes of an operand that its encoding keeps:
// the type, and each field as wide as its place in the bit-field word.
constexpr std::uint64_t kEncodedHead = head_of_bits(0x7FFFu) | 0xFFu;

// The mask leaves out the spare byte 7, whose content is not defined, and any bits beyond a
// field's width. So reg1 values 1 and 33 compare equal, as both are written as 1.
bool same_operand_encoding(const Operand_t& x, const Operand_t& y) {
    if (kHeadInOneWord) {
        std::uint64_t hx, hy;
        std::memcpy(&hx, static_cast<const void*>(&x), sizeof hx);
        std::memcpy(&hy, static_cast<const void*>(&y), sizeof hy);
        return ((hx ^ hy) & kEncodedHead) == 0 && x.name_code == y.name_code;
    } else {
        return x.type == y.type && pack_bits(x) == pack_bits(y) && x.name_code == y.name_code;
    }
}

}  // namespace

bool same_encoding(const Record_t& a, const Record_t& b) {
    // A file keeps only the low byte of the code.
    if (static_cast<std::uint8_t>(a.code) != static_cast<std::uint8_t>(b.code)) return false;
    // Equal low bytes do not prove equal bodies: 102 is a label, while 358 (0x166) counts as an
    // instruction. Such a pair is compared by its encoded bytes.
    if (body_of(a.code) != Body::Instr || body_of(b.code) != Body::Instr) return encode_record(a) == encode_record(b);
    return same_operand_encoding(a.instr[0], b.instr[0]) && same_operand_encoding(a.instr[1], b.instr[1]);
}

Record_t decode_record(const RecordBytes& b) {
    Record_t r;
    decode_record_to(b.data(), r);
    return r;
}

// Most records are instructions: their operands are written in place,
// and only the other bodies are cleared.
void decode_record_to(const std::uint8_t* b, Record_t& r) {
    r.code = b[0];
    const Body body = body_of(r.code);
    if (body == Body::Instr) {
        decode_operand_to(&b[1], r.instr[0]);
        decode_operand_to(&b[8], r.instr[1]);
        // `r` may still hold an earlier record, so the bodies not in use are cleared here.
        r.proc = Prc_t{};
        r.label = Label_t{};
        r.text = {};
        return;
    }
    r = Record_t{};
    // The reset above wiped the code as well, so it is set again.
    r.code = b[0];
    switch (body) {
    case Body::Proc:
        r.proc.size = b[1];
        r.proc.name = get32(&b[2]);
        break;
    case Body::Label:
        r.label.size = b[1];
        r.label.name_code = get32(&b[2]);
        r.label.ref_num = static_cast<std::uint16_t>(get16(&b[6]));
        break;
    case Body::Comment:
        std::copy(b + 1, b + kRecordSize, r.text.begin());
        break;
    // Instructions have already returned above.
    case Body::Instr:
        break;
    }
}

// Thirty characters give three records of 14, 14 and 2. A piece of exactly 14 has no zero after
// it, so readers must stop at kCommentChars; an empty text gives no records.
std::vector<Record_t> comment_records(std::string_view text) {
    std::vector<Record_t> out;
    for (std::size_t at = 0; at < text.size(); at += kCommentChars) {
        Record_t r;
        r.code = COD_COMMENT;
        const std::string_view piece = text.substr(at, kCommentChars);
        std::copy(piece.begin(), piece.end(), r.text.begin());
        out.push_back(r);
    }
    return out;
}

bool write_record(std::FILE* f, const Record_t& r) {
    const RecordBytes b = encode_record(r);
    return std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

ReadStatus read_record(std::FILE* f, Record_t& r) {
    RecordBytes b{};
    const std::size_t n = std::fread(b.data(), 1, b.size(), f);
    // A read error before the first byte also ends up here. `r` changes only when a whole record
    // was read.
    if (n == 0) return ReadStatus::End;
    if (n < b.size()) return ReadStatus::Short;
    r = decode_record(b);
    return ReadStatus::Ok;
}

std::vector<std::uint8_t> encode_glb(const Glb_t& g) {
    // The size must match the steps of `p` below, which are not checked against the end. Three
    // procedures and two variables take 10 + 12 + 10 = 32 bytes.
    std::vector<std::uint8_t> out(kHeaderSize + kProcElemSize * g.procs.size() +
                                  kVarElemSize * g.vars.size());
    std::uint8_t* p = out.data();
    put16(p, g.header.magic_number);
    put16(p + 2, g.header.stack_size);
    put16(p + 4, static_cast<unsigned>(g.procs.size()));
    put16(p + 6, static_cast<unsigned>(g.vars.size()));
    put16(p + 8, g.header.seg_number);
    p += kHeaderSize;
    for (const Proc_dscr_t& e : g.procs) {
        p[0] = e.size;
        p[1] = e.name_class;
        put16(p + 2, e.arg_num);
        p += kProcElemSize;
    }
    for (const Var_dscr_t& v : g.vars) {
        put32(p, v.name);
        // Size in bits 0-1, array in bit 2, pointer in bit 3: an array of words is 2 | 4 = 6.
        // read_glb takes the byte apart the same way.
        p[4] = static_cast<std::uint8_t>((v.size & 3u) | (v.is_arr ? 4u : 0u) | (v.is_ptr ? 8u : 0u));
        p += kVarElemSize;
    }
    return out;
}

bool write_glb(std::FILE* f, const Glb_t& g) {
    const std::vector<std::uint8_t> bytes = encode_glb(g);
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

GlbStatus read_glb(std::FILE* f, Glb_t& g) {
    std::uint8_t h[kHeaderSize] = {};
    const std::size_t n = std::fread(h, 1, kHeaderSize, f);
    // A file too short for the magic number is BadMagic; one that has it but ends within the
    // header is Short. Both leave `g` as it was.
    if (n < 2 || get16(h) != kMagicNumber) return GlbStatus::BadMagic;
    if (n < kHeaderSize) return GlbStatus::Short;
    g.header = {static_cast<std::uint16_t>(get16(h)), static_cast<std::uint16_t>(get16(h + 2)),
                static_cast<std::uint16_t>(get16(h + 4)), static_cast<std::uint16_t>(get16(h + 6)),
                static_cast<std::uint16_t>(get16(h + 8))};
    // Both tables get their full size from the header's counts, at most 65535 each, before any
    // element is read. After a Short from the loops, the elements not reached keep their defaults.
    g.procs.assign(g.header.proc_number, {});
    g.vars.assign(g.header.var_number, {});
    for (Proc_dscr_t& e : g.procs) {
        std::uint8_t b[kProcElemSize];
        if (std::fread(b, 1, sizeof b, f) != sizeof b) return GlbStatus::Short;
        e = {b[0], b[1], static_cast<std::uint16_t>(get16(b + 2))};
    }
    for (Var_dscr_t& v : g.vars) {
        std::uint8_t b[kVarElemSize];
        if (std::fread(b, 1, sizeof b, f) != sizeof b) return GlbStatus::Short;
        v = {get32(b), static_cast<std::uint8_t>(b[4] & 3u), (b[4] & 4u) != 0, (b[4] & 8u) != 0};
    }
    // Bytes after the last variable are not looked at.
    return GlbStatus::Ok;
}

}  // namespace kv::cod
