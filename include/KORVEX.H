/*
 * KORVEX.H - the names that the pseudo-C files of prxparse and trx use.
 *
 * The C file is C++ (C++17): plain C cannot make both "bx[si]" and "*si"
 * well-formed, since a register would have to be a number and a pointer at
 * once. Here a word register is a value of type Reg that converts to Word,
 * indexes memory ("bx[si]"), dereferences ("*si") and casts to a pointer
 * ("*( Word *)bx"); the byte halves al..dh alias the low and high bytes of
 * ax..dx. Check a translated file with
 *
 *     g++ -std=c++17 -fsyntax-only -x c++ -I <prefix>/include prog.r
 *
 * (-x c++ because ".r" is no C++ extension for the compiler driver).
 *
 * The model behind the names: the 8086's memory is the array Memory
 * (1 MB and the 64 KB above it), which registers, MK_FP and the string
 * instructions reach as segment * 16 + offset; addresses through bx, si
 * and di use ds, through bp and sp ss. The program's named variables are
 * C objects of their own. push and pop use the stack at ss:sp. Ports and
 * interrupts go through the hooks Port_in, Port_out and Interrupt, which a
 * program that runs the translated code sets. Segment names (CODE_SEG_1)
 * hold the paragraph where the loader put them, 0 until a runner sets them.
 * A jump whose target the translator could not follow (goto_near,
 * goto_far) leaves the function by throwing a Jump_t with the target.
 * "near" and "far" are empty: on the host every pointer is flat. The
 * translated program's entry procedure "main" is renamed Dos_main, so that
 * a host program may call it.
 */
#ifndef KORVEX_H
#define KORVEX_H

#ifndef __cplusplus
#error "KORVEX.H: compile the translated file as C++17 (g++ -std=c++17 -x c++)"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#define near
#define far
#define main Dos_main

typedef std::uint8_t Byte;
typedef std::uint16_t Word;
typedef std::uint32_t Dword;

/* --- Memory ------------------------------------------------------------ */

inline Byte Memory[0x100000 + 0x10000];

inline Byte* Linear(Dword seg, Dword off) { return &Memory[((seg & 0xFFFFu) << 4) + (off & 0xFFFFu)]; }
inline Byte* MK_FP(Dword seg, Dword off) { return Linear(seg, off); }

/* The segment and offset of a far pointer: of a double word (segment in
   the high word), or of a pointer into Memory (its normal form). */
inline Word FP_SEG(Dword p) { return static_cast<Word>(p >> 16); }
inline Word FP_OFF(Dword p) { return static_cast<Word>(p); }
inline Word FP_SEG(const void* p) {
    const std::ptrdiff_t at = static_cast<const Byte*>(p) - Memory;
    return at >= 0 && at < static_cast<std::ptrdiff_t>(sizeof Memory) ? static_cast<Word>(at >> 4) : 0;
}
inline Word FP_OFF(const void* p) {
    const std::ptrdiff_t at = static_cast<const Byte*>(p) - Memory;
    return at >= 0 && at < static_cast<std::ptrdiff_t>(sizeof Memory) ? static_cast<Word>(at & 15)
                                                                     : static_cast<Word>(reinterpret_cast<std::uintptr_t>(p));
}

/* --- Procedure addresses as numbers ----------------------------------- */

/* A procedure's address held in a register, on the stack or in a word of
   data ("bx = proc_3", "push(proc_3)") is a handle, 0xF000 and its entry in
   Code_table, which a call through FNC finds again. */
/* A label used as a value (a jump table's entry, "ax = &label_5"): the data
   section declares one of these per label; the label itself is in its
   function. */
struct Code_t {
    Byte unused;
};

struct Code_entry {
    const void* addr;
    void (*fn)(); /* set for a procedure without arguments */
};
inline Code_entry Code_table[0x1000];
inline unsigned Code_count;

inline Word Code_enter(const void* addr, void (*fn)()) {
    for (unsigned k = 0; k < Code_count; ++k)
        if (Code_table[k].addr == addr) return static_cast<Word>(0xF000u | k);
    if (Code_count == 0x1000) return 0xFFFF;
    Code_table[Code_count] = {addr, fn};
    return static_cast<Word>(0xF000u | Code_count++);
}
inline Word Code_handle(void (*f)()) { return Code_enter(reinterpret_cast<const void*>(f), f); }
template <class R, class... A> Word Code_handle(R (*f)(A...)) {
    return Code_enter(reinterpret_cast<const void*>(f), nullptr);
}
inline Word Code_handle(const Code_t* label) { return Code_enter(label, nullptr); }
inline void (*Code_called(Dword handle))() {
    const Dword k = handle - 0xF000u;
    return handle >= 0xF000u && k < Code_count ? Code_table[k].fn : nullptr;
}

/* --- Registers --------------------------------------------------------- */

struct Reg {
    Word v = 0;
    const Reg* dseg = nullptr; /* default segment of addresses through it */

    Reg() = default;
    constexpr explicit Reg(const Reg* seg) : dseg(seg) {}
    Reg(const Reg&) = default;
    /* Assignment moves the value only; the default segment stays. */
    Reg& operator=(const Reg& o) { v = o.v; return *this; }
    Reg& operator=(Word x) { v = x; return *this; }
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0> Reg& operator=(T x) {
        v = static_cast<Word>(x);
        return *this;
    }
    /* An address taken in Memory ("si = ( Word *)&bx[4]", lea): its offset
       in the register's default segment. */
    template <class T> Reg& operator=(T* p) {
        const std::ptrdiff_t at = reinterpret_cast<const Byte*>(p) - Memory;
        v = static_cast<Word>(at - (static_cast<std::ptrdiff_t>(segment()) << 4));
        return *this;
    }
    template <class R, class... A> Reg& operator=(R (*f)(A...)) {
        v = Code_handle(f);
        return *this;
    }
    Reg& operator=(const Code_t* label) {
        v = Code_enter(label, nullptr);
        return *this;
    }
    operator Word() const { return v; }

    Word segment() const { return dseg ? dseg->v : 0; }
    Byte& operator[](long index) const { return *Linear(segment(), static_cast<Dword>(v + index)); }
    Byte& operator*() const { return *Linear(segment(), v); }
    template <class T> explicit operator T*() const { return reinterpret_cast<T*>(Linear(segment(), v)); }

    Reg& operator+=(Dword x) { v = static_cast<Word>(v + x); return *this; }
    Reg& operator-=(Dword x) { v = static_cast<Word>(v - x); return *this; }
    Reg& operator*=(Dword x) { v = static_cast<Word>(v * x); return *this; }
    Reg& operator/=(Dword x) { v = static_cast<Word>(v / x); return *this; }
    Reg& operator%=(Dword x) { v = static_cast<Word>(v % x); return *this; }
    Reg& operator&=(Dword x) { v = static_cast<Word>(v & x); return *this; }
    Reg& operator|=(Dword x) { v = static_cast<Word>(v | x); return *this; }
    Reg& operator^=(Dword x) { v = static_cast<Word>(v ^ x); return *this; }
    Reg& operator<<=(unsigned n) { v = static_cast<Word>(n < 16 ? v << n : 0); return *this; }
    Reg& operator>>=(unsigned n) { v = static_cast<Word>(n < 16 ? v >> n : 0); return *this; }
    Reg& operator++() { ++v; return *this; }
    Reg& operator--() { --v; return *this; }
    Reg operator++(int) { Reg old = *this; ++v; return old; }
    Reg operator--(int) { Reg old = *this; --v; return old; }
};

/* A byte half of a word register: al is the low byte of ax, ah the high. */
struct Half {
    Reg* r;
    unsigned shift;

    Byte get() const { return static_cast<Byte>(r->v >> shift); }
    Half& set(Dword x) {
        const Word keep = static_cast<Word>(r->v & ~(0xFFu << shift));
        r->v = static_cast<Word>(keep | ((x & 0xFFu) << shift));
        return *this;
    }
    operator Byte() const { return get(); }
    Half& operator=(const Half& o) { return set(o.get()); }
    Half& operator=(Dword x) { return set(x); }
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0> Half& operator=(T x) {
        return set(static_cast<Dword>(x));
    }
    Half& operator+=(Dword x) { return set(get() + x); }
    Half& operator-=(Dword x) { return set(get() - x); }
    Half& operator*=(Dword x) { return set(get() * x); }
    Half& operator/=(Dword x) { return set(get() / x); }
    Half& operator%=(Dword x) { return set(get() % x); }
    Half& operator&=(Dword x) { return set(get() & x); }
    Half& operator|=(Dword x) { return set(get() | x); }
    Half& operator^=(Dword x) { return set(get() ^ x); }
    Half& operator<<=(unsigned n) { return set(n < 8 ? get() << n : 0); }
    Half& operator>>=(unsigned n) { return set(n < 8 ? get() >> n : 0); }
    Half& operator++() { return set(get() + 1u); }
    Half& operator--() { return set(get() - 1u); }
    Byte operator++(int) { const Byte old = get(); set(old + 1u); return old; }
    Byte operator--(int) { const Byte old = get(); set(old - 1u); return old; }
};

inline Reg ds, ss, es, cs;
inline Reg ax{&ds}, bx{&ds}, cx{&ds}, dx{&ds}, si{&ds}, di{&ds}, bp{&ss}, sp{&ss};
inline Half al{&ax, 0}, ah{&ax, 8}, bl{&bx, 0}, bh{&bx, 8}, cl{&cx, 0}, ch{&cx, 8}, dl{&dx, 0}, dh{&dx, 8};

/* --- Flags ------------------------------------------------------------- */

inline bool CarryFlg, ZeroFlg, SignFlg, OverflowFlg, ParityFlg, DirFlg, AuxFlg, IntFlg, TrapFlg;
/* Other spellings the translator uses for the same flags. */
inline bool& ZerroFlg = ZeroFlg;
inline bool& SgnFlg = SignFlg;

constexpr bool UP = true;
constexpr bool DOWN = false;
constexpr bool TRUE = true;

/* The flags register image, bits as the 8086 has them. */
inline Word Flags() {
    return static_cast<Word>(0xF002u | CarryFlg | ParityFlg << 2 | AuxFlg << 4 | ZeroFlg << 6 | SignFlg << 7 |
                             TrapFlg << 8 | IntFlg << 9 | DirFlg << 10 | OverflowFlg << 11);
}
inline void Set_flags(Word f) {
    CarryFlg = f & 1;
    ParityFlg = f >> 2 & 1;
    AuxFlg = f >> 4 & 1;
    ZeroFlg = f >> 6 & 1;
    SignFlg = f >> 7 & 1;
    TrapFlg = f >> 8 & 1;
    IntFlg = f >> 9 & 1;
    DirFlg = f >> 10 & 1;
    OverflowFlg = f >> 11 & 1;
}

/* --- Stack ------------------------------------------------------------- */

inline void push(Word x) {
    sp -= 2u;
    Byte* at = Linear(ss.v, sp.v);
    at[0] = static_cast<Byte>(x);
    at[1] = static_cast<Byte>(x >> 8);
}
inline Word pop() {
    const Byte* at = Linear(ss.v, sp.v);
    sp += 2u;
    return static_cast<Word>(at[0] | at[1] << 8);
}
template <class R, class... A> void push(R (*f)(A...)) { push(Code_handle(f)); }
template <class T, std::enable_if_t<std::is_same_v<std::remove_const_t<T>, Code_t>, int> = 0> void push(T* label) {
    push(Code_enter(label, nullptr));
}
inline void Pushf() { push(Flags()); }
inline void Popf() { Set_flags(pop()); }

/* An argument still on the stack: the value `offset` bytes above ss:sp, as
   the type it initializes (a word, a double word, a near pointer into ds). */
struct Stack_arg_t {
    Word offset;
    Word word(Word at) const {
        const Byte* p = Linear(ss.v, static_cast<Word>(sp.v + at));
        return static_cast<Word>(p[0] | p[1] << 8);
    }
    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0> operator T() const {
        if (sizeof(T) > 2) return static_cast<T>(word(offset) | static_cast<Dword>(word(static_cast<Word>(offset + 2))) << 16);
        return static_cast<T>(word(offset));
    }
    template <class T> operator T*() const { return reinterpret_cast<T*>(Linear(ds.v, word(offset))); }
};
inline Stack_arg_t Stack_arg(Word offset) { return Stack_arg_t{offset}; }

/* --- Exchanges and bits ------------------------------------------------ */

/* Stores a value into an operand of any width: a register, a byte half,
   memory. */
template <class T> void Store(T& x, Dword value) {
    if constexpr (std::is_same_v<T, Reg>) x = static_cast<Word>(value);
    else if constexpr (std::is_same_v<T, Half>) x = value;
    else if constexpr (std::is_pointer_v<T>) x = reinterpret_cast<T>(Linear(ds.v, static_cast<Word>(value)));
    else x = static_cast<T>(value);
}

/* The value of an operand as a number; a near pointer of the data gives its
   offset in ds. */
template <class T> Dword Value_of(const T& x) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<Word>(reinterpret_cast<const Byte*>(x) - Linear(ds.v, 0));
    else return static_cast<Dword>(x);
}

template <class A, class B> void xchg(A&& a, B&& b) {
    const Dword t = Value_of(a);
    Store(a, Value_of(b));
    Store(b, t);
}

template <class T> constexpr unsigned Bits_of() {
    if constexpr (std::is_same_v<std::decay_t<T>, Reg>) return 16;
    else if constexpr (std::is_same_v<std::decay_t<T>, Half>) return 8;
    else return 8 * sizeof(std::decay_t<T>);
}

/* One bit of an operand, read and written: High_bit(ax) = CarryFlg. */
template <class T> struct Bit_ref {
    T& x;
    unsigned bit;
    Dword value() const { return static_cast<Dword>(x); }
    operator bool() const { return value() >> bit & 1u; }
    Bit_ref& operator=(bool b) {
        const Dword mask = Dword{1} << bit;
        Store(x, b ? value() | mask : value() & ~mask);
        return *this;
    }
    Bit_ref& operator=(const Bit_ref& o) { return *this = static_cast<bool>(o); }
    Bit_ref& operator|=(bool b) { return *this = *this || b; }
    Bit_ref& operator&=(bool b) { return *this = *this && b; }
    Bit_ref& operator^=(bool b) { return *this = *this != b; }
};
template <class T> Bit_ref<std::remove_reference_t<T>> High_bit(T&& x) { return {x, Bits_of<T>() - 1}; }
template <class T> Bit_ref<std::remove_reference_t<T>> Lwr_bit(T&& x) { return {x, 0}; }

/* The low and high words of a double word, read and written. */
struct Dword_half {
    Dword& x;
    unsigned shift;
    operator Word() const { return static_cast<Word>(x >> shift); }
    Dword_half& operator=(Dword w) {
        x = (x & ~(Dword{0xFFFF} << shift)) | (static_cast<Dword>(static_cast<Word>(w)) << shift);
        return *this;
    }
    Dword_half& operator=(const Dword_half& o) { return *this = static_cast<Word>(o); }
};
inline Dword_half LWR_WRD(Dword& x) { return {x, 0}; }
inline Dword_half HIGH_WRD(Dword& x) { return {x, 16}; }
inline Word LWR_WRD(const Dword& x) { return static_cast<Word>(x); }
inline Word HIGH_WRD(const Dword& x) { return static_cast<Word>(x >> 16); }

/* Work variables of the translated statements. */
inline Dword long_mul, long_div;
inline Word tmp, tmp1;
inline int i;

/* --- Ports, interrupts ------------------------------------------------- */

inline Word (*Port_in)(Word port, int size) = nullptr;
inline void (*Port_out)(Word port, Word value, int size) = nullptr;
inline void (*Interrupt)(Byte number) = nullptr;

inline Word inport(Word port) { return Port_in ? Port_in(port, 2) : 0xFFFF; }
inline Byte inportb(Word port) { return static_cast<Byte>(Port_in ? Port_in(port, 1) : 0xFF); }
inline void outport(Word port, Word value) { if (Port_out) Port_out(port, value, 2); }
inline void outportb(Word port, Byte value) { if (Port_out) Port_out(port, value, 1); }
inline void geninterrupt(Byte number) { if (Interrupt) Interrupt(number); }
inline void enable() { IntFlg = true; }
inline void disable() { IntFlg = false; }

/* --- Code addresses ---------------------------------------------------- */

/* A segment of the program: its name stands for its paragraph. */
struct Segment_t {
    Word para;
    operator Word() const { return para; }
};

/* A label's or procedure's address in the data: "Lab_t v = &label_3;",
   "Fun_t v = &proc_7;". A word stored into it (a register) is kept as its
   value; a procedure's value is its handle. */
struct Code_ptr {
    const void* addr = nullptr;
    void (*fn)() = nullptr; /* a procedure without arguments, to call */
    Dword value = 0;
    Code_ptr() = default;
    Code_ptr(const void* p) : addr(p) {}
    Code_ptr(void (*f)()) : addr(reinterpret_cast<const void*>(f)), fn(f), value(Code_handle(f)) {}
    template <class R, class... A> Code_ptr(R (*f)(A...)) : addr(reinterpret_cast<const void*>(f)), value(Code_handle(f)) {}
    Code_ptr& operator=(Dword v) {
        *this = Code_ptr();
        value = v;
        return *this;
    }
    operator Dword() const { return value; }
};
typedef Code_ptr Lab_t;
typedef Code_ptr Lab_far_t;
typedef Code_ptr Fun_t;
typedef Code_ptr Fun_far_t;
inline Word FP_SEG(const Code_ptr& p) { return FP_SEG(p.value); }
inline Word FP_OFF(const Code_ptr& p) { return FP_OFF(p.value); }

/* A segment value in the data: "Seg_t v = &DATA_SEG_2;". */
struct Seg_t {
    Word para = 0;
    Seg_t() = default;
    Seg_t(const Segment_t* s) : para(s->para) {}
    Seg_t(Word p) : para(p) {}
    operator Word() const { return para; }
};

/* A target the listing gives by its distance from the instruction
   ("jmp $+0D5h", where no name exists): "$" stands for the instruction and
   "$+0xD5" is that distance. */
struct Here_t {};
struct Rel_t {
    long dist = 0;
};
inline constexpr Here_t $ {};
inline Rel_t operator+(Here_t, long d) { return {d}; }
inline Rel_t operator-(Here_t, long d) { return {-d}; }

/* A jump or call to an address the translator could not follow. */
struct Jump_t {
    Dword target = 0;
    const void* addr = nullptr;
    long rel = 0; /* a distance from the instruction ($+n) */
    Jump_t(Dword t) : target(t) {}
    Jump_t(const void* p) : addr(p) {}
    Jump_t(const Code_ptr& p) : target(p.value), addr(p.addr) {}
    Jump_t(Rel_t r) : rel(r.dist) {}
    Jump_t(Here_t) {}
};
#define goto_near throw (Jump_t)
#define goto_far throw (Jump_t)

/* The casts of calls through a register or memory: (*(FNC)bx)(). */
struct FNC {
    Code_ptr f;
    FNC(Dword target) { f.value = target; }
    FNC(const void* p) : f(p) {}
    FNC(const Code_ptr& p) : f(p) {}
    FNC(Rel_t r) : rel(r.dist) {}
    long rel = 0; /* a call by its distance from the instruction ($-n) */
    FNC& operator*() { return *this; }
    /* A procedure without arguments is called, also through its handle;
       any other target leaves with a Jump_t. */
    void operator()() const {
        void (*fn)() = f.fn ? f.fn : Code_called(f.value);
        if (fn) fn();
        else if (rel) throw Jump_t(Rel_t{rel});
        else throw Jump_t(f);
    }
};
typedef FNC FAR_FNC;

/* Fills an array declared with a repeated initializer too large to write
   out ("dw 1500 dup (1)"): DUP_INIT(var1_10, 1). */
template <class T, std::size_t N> bool Dup_fill(T (&a)[N], Dword value) {
    for (T& e : a) e = static_cast<T>(value);
    return true;
}
#define DUP_INIT(var, value) static const bool var##_dup_init = Dup_fill(var, value)

#endif
