// Small pieces of 32-bit x86 machine code, for images whose code a test's
// subject reads as data: the forms the game's set-up code uses, labels for
// jumps, and raw bytes for anything else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mkgame {

struct x86 {
    enum reg { EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI };
    // Condition codes of Jcc, the low nibble of 0F 8x.
    enum cond { O = 0, NO, B, AE, E, NE, BE, A, S, NS, P, NP, L, GE, LE, G };

    explicit x86(uint32_t origin) : origin(origin) {}
    uint32_t origin;
    std::vector<uint8_t> bytes;

    // The guest address of the next byte.
    uint32_t here() const { return origin + uint32_t(bytes.size()); }
    x86& raw(std::initializer_list<uint8_t> b);
    // push ecx; push esi; mov esi, eax; mov ecx, edx
    x86& prologue();
    // mov byte/word/dword [base + disp], value (8-bit displacement when it fits)
    x86& mov8(reg base, int32_t disp, uint8_t value);
    x86& mov16(reg base, int32_t disp, uint16_t value);
    x86& mov32(reg base, int32_t disp, uint32_t value);
    // mov [base + disp], bl / bx / ebx
    x86& store_bl(reg base, int32_t disp);
    x86& store_bx(reg base, int32_t disp);
    x86& store_ebx(reg base, int32_t disp);
    // cmp bx, value
    x86& cmp_bx(int16_t value);
    // mov r, value; add / cmp r, value (8-bit immediate when it fits); dec r
    x86& mov_ri(reg r, uint32_t value);
    x86& add_ri(reg r, int32_t value);
    x86& cmp_ri(reg r, int32_t value);
    x86& dec(reg r);
    // test a's low byte, b's low byte (84 /r: sets the flags, writes nothing)
    x86& test8(reg a, reg b);
    // not / neg of a register's low word (66 F7 /2, /3)
    x86& not16(reg r);
    x86& neg16(reg r);
    // nop up to a guest address, e.g. so that an instruction meets the end of its section
    x86& nop_to(uint32_t address);
    x86& push(reg r);
    x86& pop(reg r);
    // mov byte/word/dword [address], value
    x86& mov8_abs(uint32_t address, uint8_t value);
    x86& mov16_abs(uint32_t address, uint16_t value);
    x86& mov32_abs(uint32_t address, uint32_t value);
    // jmp [index * 4 + table], and a table word holding a label's address
    x86& jmp_table(reg index, uint32_t table);
    x86& address_of(int label);
    x86& ret();
    // Jumps to a label, placed now or later (rel32 forms).
    x86& jcc(cond c, int label);
    x86& jmp(int label);
    // A new label, and its placing at here().
    int label();
    x86& at(int label);
    // The bytes with every jump resolved.
    std::vector<uint8_t> code() const;

  private:
    x86& modrm_disp(uint8_t reg_field, reg base, int32_t disp);
    std::vector<int64_t> labels_;
    std::vector<std::pair<size_t, int>> fixups_;   // position of a rel32, its label
    std::vector<std::pair<size_t, int>> absolutes_; // position of an address word, its label
};

} // namespace mkgame
