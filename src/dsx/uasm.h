// The instruction form handlers: once the opcode groups have recognised an
// instruction form, its handler sets the command, reads the rest of the
// instruction through operand decoding, and reports the instruction's effect
// on code discovery (labels and procedures at jump and call targets, flow
// breaks). In the last pass it also builds the byte-layout text and decides
// the fixup: when an assembler would encode the written instruction one byte
// shorter, the listing adds a nop after it so that later addresses stay put.
//
// Every handler returns DEC_OK, or DEC_INVALID when the bytes are not a
// valid instruction; the XCHG-with-AX handler declines AX (DEC_DECLINE).
// The forms of the groups that are told apart by the ModR/M reg field
// (F6/F7, FE/FF, 8F) find their ModR/M byte already in opcode[1]; every
// other form reads its own.
#pragma once

#include <cstdint>

namespace dsx {

// Forms taking a command code get it from the dispatch tables.
std::uint16_t _cmd_str_(std::int16_t cmd, std::uint8_t index_reg);
std::uint16_t _seg_();
std::uint16_t _cmd_segreg1_(std::int16_t cmd);
std::uint16_t _cmd_wreg_();
std::uint16_t _cmd_aa_(std::int16_t cmd);
std::uint16_t _ret_(std::int16_t cmd);
std::uint16_t _cal_indir_inseg_();
std::uint16_t _cal_indir_interseg_();
std::uint16_t _jmp_indir_inseg_();
std::uint16_t _jmp_indir_interseg_();
std::uint16_t _cal_interseg_(std::int16_t cmd);
std::uint16_t _jmp_interseg_(std::int16_t cmd);
std::uint16_t _cmd_seg_reg_(std::int16_t cmd);
std::uint16_t _cal_inseg_(std::int16_t cmd);
std::uint16_t _jmp_inseg_(std::int16_t cmd);
std::uint16_t _jmp_cond_(std::int16_t cmd);
std::uint16_t _cmd_loop_(std::int16_t cmd);
std::uint16_t _jmp_short_(std::int16_t cmd);
std::uint16_t _cmd_int_(std::int16_t cmd);
std::uint16_t _rep_();
std::uint16_t cmd_after_rep();
std::uint16_t _port_var(std::int16_t cmd);
std::uint16_t _port_fix(std::int16_t cmd);
std::uint16_t _cmd_(std::int16_t cmd);
// badreg -1: INC, DEC, PUSH, POP; otherwise XCHG with that register.
std::uint16_t _cmd_reg_(std::int16_t cmd, int badreg);
std::uint16_t _cmd_rm_reg_(std::int16_t cmd, unsigned d);
std::uint16_t _cmd_xchg_();
std::uint16_t _cmd_lea_(std::int16_t cmd);
std::uint16_t _cmd_dw_rm_reg_(std::int16_t cmd);
std::uint16_t _cmd_mov_imm_mem_();
std::uint16_t _cmd_tst_imm_mem_();
std::uint16_t _cmd_s_imm_mem_();
std::uint16_t _cmd_imm_acc_(std::int16_t cmd);
std::uint16_t _cmd_1op_(std::int16_t cmd);
std::uint16_t _cmd_1op_chk_(std::int16_t cmd);
std::uint16_t _cmd_2op_();
std::uint16_t _cmd_esc_();
std::uint16_t _mov_mem_acc_();
std::uint16_t _cmd_int3_(std::int16_t cmd);

}  // namespace dsx
