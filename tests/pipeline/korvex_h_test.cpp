// KORVEX.H gives the names of the C files their 8086 meaning: byte halves
// that alias the word registers, memory through registers and MK_FP,
// the stack of push and pop, bit and word helpers, calls and jumps through
// addresses. The statements below are written as the translator writes them.
#include <gtest/gtest.h>

#include "KORVEX.H"

namespace {

int calls = 0;
void far proc_1() { ++calls; }

Word var1_10[1500];
DUP_INIT(var1_10, 7);

TEST(KorvexH, ByteHalvesAliasTheWordRegisters) {
    ax = 0x1234;
    EXPECT_EQ(al, 0x34);
    EXPECT_EQ(ah, 0x12);
    ah = 0xAB;
    EXPECT_EQ(ax, 0xAB34);
    al += 0xFF;  // wraps inside the byte: no carry into ah
    EXPECT_EQ(ax, 0xAB33);
    bx = 0;
    bl = ah;  // the value, not the half it came from
    ah = 0;
    EXPECT_EQ(bx, 0xAB);
    cx = 0xFFFF;
    ++ch;
    EXPECT_EQ(cx, 0x00FF);
    dx = 0x8000;
    dx <<= 1;
    EXPECT_EQ(dx, 0);
    EXPECT_EQ((int) dl, 0);
}

TEST(KorvexH, MemoryThroughRegistersAndSegments) {
    ds = 0x100;
    ss = 0x200;
    es = 0x300;
    bx = 0x10;
    si = 2;
    bx[si] = 0x55;
    EXPECT_EQ(Memory[0x1012], 0x55);
    bx[si + 0x10] = 1;
    EXPECT_EQ(Memory[0x1022], 1);
    si = 0x12;
    EXPECT_EQ(*si, 0x55);
    *( Word *)bx = 0xBEEF;
    EXPECT_EQ(Memory[0x1010], 0xEF);
    EXPECT_EQ(Memory[0x1011], 0xBE);
    EXPECT_EQ(*( Word *)&bx[si - 0x12], 0xBEEF);
    bp = 4;
    bp[2] = 9;  // through bp: the stack segment
    EXPECT_EQ(Memory[0x2006], 9);
    bp = bx;  // a value moves, the default segment stays
    EXPECT_EQ(&bp[0], &Memory[0x2010]);
    *( Word *)MK_FP(es , bx + si + 0x10) = 0x1234;
    EXPECT_EQ(Memory[0x3000 + 0x10 + 0x12 + 0x10], 0x34);
    si = ( Word *)&bx[4];  // lea: the offset
    EXPECT_EQ(si, 0x14);
    Dword far_ptr = 0x12345678;
    es = FP_SEG(far_ptr);
    di = FP_OFF(far_ptr);
    EXPECT_EQ(es, 0x1234);
    EXPECT_EQ(di, 0x5678);
}

TEST(KorvexH, StringStatementsCopyAndStep) {
    ds = 0x100;
    es = 0x400;
    si = 0x20;
    di = 0x40;
    Memory[0x1020] = 'A';
    Memory[0x1021] = 'B';
    DirFlg = UP;
    cx = 2;
    while( cx-- )  {
        *MK_FP( es , DirFlg ? di++ : di-- ) = DirFlg ?  *si++ : *si--;
    };
    EXPECT_EQ(Memory[0x4040], 'A');
    EXPECT_EQ(Memory[0x4041], 'B');
    EXPECT_EQ(si, 0x22);
    EXPECT_EQ(di, 0x42);
    EXPECT_EQ(cx, 0xFFFF);
    al = 'B';
    di = 0x40;
    cx = 5;
    while( cx-- )
        if( *MK_FP( es ,di ) == al)
            break;
        else
            di++;
    EXPECT_EQ(di, 0x41);
}

TEST(KorvexH, StackOfPushAndPop) {
    ss = 0x500;
    sp = 0x100;
    ax = 0x1234;
    push(ax);
    push(7);
    EXPECT_EQ(sp, 0xFC);
    EXPECT_EQ(Memory[0x50FE], 0x34);  // little-endian at ss:sp
    EXPECT_EQ(Memory[0x50FF], 0x12);
    EXPECT_EQ((Word) Stack_arg(0), 7);
    EXPECT_EQ((Word) Stack_arg(2), 0x1234);
    EXPECT_EQ((Dword) Stack_arg(0), 0x12340007u);
    bx = pop();
    cx = pop();
    EXPECT_EQ(bx, 7);
    EXPECT_EQ(cx, 0x1234);
    EXPECT_EQ(sp, 0x100);
    CarryFlg = UP;
    ZeroFlg = DOWN;
    DirFlg = UP;
    Pushf();
    CarryFlg = !CarryFlg;
    ZerroFlg = TRUE;  // the other spelling is the same flag
    EXPECT_TRUE(ZeroFlg);
    Popf();
    EXPECT_TRUE(CarryFlg);
    EXPECT_FALSE(ZeroFlg);
    EXPECT_TRUE(DirFlg);
    ah = Flags();  // lahf: the low byte, carry in bit 0
    EXPECT_EQ(ah & 1, 1);
}

TEST(KorvexH, BitsWordsAndExchanges) {
    // sar ax,1
    ax = 0x8002;
    CarryFlg = High_bit(ax);
    ax >>= 1;
    High_bit(ax) = CarryFlg;
    EXPECT_EQ(ax, 0xC001);
    // ror al,1
    ax = 0x0101;
    CarryFlg = Lwr_bit(al);
    al >>= 1;
    High_bit(al) |= CarryFlg;
    EXPECT_EQ(ax, 0x0180);
    // rcl
    CarryFlg = UP;
    bx = 0x8000;
    bx = CarryFlg | (bx << 1);
    EXPECT_EQ(bx, 1);
    ax = 0x1111;
    bx = 0x2222;
    xchg(ax, bx);
    xchg(al, ah);
    EXPECT_EQ(ax, 0x2222);
    bx = 0x1234;
    xchg(bl, bh);
    EXPECT_EQ(bx, 0x3412);
    ax = 0x1000;
    bx = 0x30;
    long_mul = ax * bx,
        ax = LWR_WRD( long_mul ),
        dx = HIGH_WRD( long_mul );
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(dx, 3);
    bx = 0x10;
    HIGH_WRD(long_div) = dx ,
        LWR_WRD(long_div) = ax ,
        ax = long_div / bx,
        dx = long_div % bx;
    EXPECT_EQ(ax, 0x3000);
    EXPECT_EQ(dx, 0);
}

TEST(KorvexH, CodeAddressesCallsAndJumps) {
    Fun_t var1_4 = &proc_1;
    calls = 0;
    (*(FNC)var1_4)();
    EXPECT_EQ(calls, 1);
    bx = 0x1234;
    try {
        (*(FNC)bx)();
        ADD_FAILURE() << "a call to a plain address returned";
    } catch (const Jump_t& j) {
        EXPECT_EQ(j.target, 0x1234u);
    }
    try {
        goto_far  *(Dword *)&long_mul;
    } catch (const Jump_t& j) {
        EXPECT_EQ(j.target, long_mul);
    }
    // A procedure's address in a register or on the stack is a handle that
    // a call through it finds again.
    bx = proc_1;
    (*(FNC)bx)();
    push(proc_1);
    ax = pop();
    EXPECT_EQ(ax, bx);
    (*(FAR_FNC)ax)();
    EXPECT_EQ(calls, 3);
    Code_t label_3{};
    Lab_t var1_6 = &label_3;
    EXPECT_EQ(var1_6.addr, &label_3);
    ax = 0x77;
    var1_6 = ax;  // mov [var1_6],ax
    EXPECT_EQ(FP_OFF(var1_6), 0x77);
    Segment_t DATA_SEG_2{0x1234};
    Seg_t var1_8 = &DATA_SEG_2;
    es = DATA_SEG_2;
    EXPECT_EQ(var1_8, 0x1234);
    EXPECT_EQ(es, 0x1234);
    EXPECT_EQ(var1_10[0], 7);
    EXPECT_EQ(var1_10[1499], 7);
}

}  // namespace
