/*
 * Assembles 32-bit x86 instructions by appending their bytes to one vector, each call returning
 * the object for chaining. Jumps and label addresses are emitted as four zero bytes and noted in
 * fixups_ or absolutes_. code() fills them in once the labels have been placed, so a label can be
 * used before its position is known.
 */
#include "mkgame/x86.h"

namespace mkgame {

x86& x86::raw(std::initializer_list<uint8_t> b)
{
    bytes.insert(bytes.end(), b);
    return *this;
}

// Pushes ecx and esi, then copies eax to esi and edx to ecx; the matching end must pop esi before
// ecx.
x86& x86::prologue() { return raw({0x51, 0x56, 0x89, 0xc6, 0x89, 0xd1}); }

// Emits the ModRM byte and displacement, so the opcode goes before it and an immediate after. 127
// takes one byte, 128 takes four. A displacement is emitted even for 0, which lets EBP serve as
// base; ESP cannot, as its number calls for a SIB byte.
x86& x86::modrm_disp(uint8_t reg_field, reg base, int32_t disp)
{
    const bool short_disp = disp >= -128 && disp <= 127;
    bytes.push_back(uint8_t((short_disp ? 0x40 : 0x80) | reg_field << 3 | base));
    if (short_disp) {
        bytes.push_back(uint8_t(disp));
    } else {
        for (int k = 0; k < 4; k++)
            bytes.push_back(uint8_t(uint32_t(disp) >> (8 * k)));
    }
    return *this;
}

x86& x86::mov8(reg base, int32_t disp, uint8_t value)
{
    raw({0xc6});
    modrm_disp(0, base, disp);
    return raw({value});
}

x86& x86::mov16(reg base, int32_t disp, uint16_t value)
{
    raw({0x66, 0xc7});
    modrm_disp(0, base, disp);
    return raw({uint8_t(value), uint8_t(value >> 8)});
}

x86& x86::mov32(reg base, int32_t disp, uint32_t value)
{
    raw({0xc7});
    modrm_disp(0, base, disp);
    return raw({uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

// The register number of EBX also stands for BL and BX; opcode and prefix choose the width.
x86& x86::store_bl(reg base, int32_t disp) { return raw({0x88}).modrm_disp(EBX, base, disp); }
x86& x86::store_bx(reg base, int32_t disp) { return raw({0x66, 0x89}).modrm_disp(EBX, base, disp); }
x86& x86::store_ebx(reg base, int32_t disp) { return raw({0x89}).modrm_disp(EBX, base, disp); }

x86& x86::cmp_bx(int16_t value)
{
    // The short form sign-extends its byte, so 255 needs the long one: 0xff would compare with -1.
    if (value >= -128 && value <= 127)
        return raw({0x66, 0x83, 0xfb, uint8_t(value)});
    return raw({0x66, 0x81, 0xfb, uint8_t(value), uint8_t(uint16_t(value) >> 8)});
}

x86& x86::mov_ri(reg r, uint32_t value)
{
    return raw({uint8_t(0xb8 + r), uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

namespace {
// Group 1 on a register: /op with an 8-bit or 32-bit immediate.
void group1(std::vector<uint8_t>& b, int op, int r, int32_t value)
{
    // Comparing register 1 with 300 (op 7) gives 81 f9 2c 01 00 00.
    const bool short_imm = value >= -128 && value <= 127;
    b.push_back(short_imm ? 0x83 : 0x81);
    b.push_back(uint8_t(0xc0 | op << 3 | r));
    for (int k = 0; k < (short_imm ? 1 : 4); k++)
        b.push_back(uint8_t(uint32_t(value) >> (8 * k)));
}
} // namespace

x86& x86::add_ri(reg r, int32_t value)
{
    group1(bytes, 0, r, value);
    return *this;
}

x86& x86::cmp_ri(reg r, int32_t value)
{
    group1(bytes, 7, r, value);
    return *this;
}

x86& x86::dec(reg r) { return raw({uint8_t(0x48 + r)}); }
// In byte instructions the numbers 4 to 7 mean AH to BH, so only the first four registers test
// their low byte.
x86& x86::test8(reg a, reg b) { return raw({0x84, uint8_t(0xc0 | b << 3 | a)}); }
x86& x86::not16(reg r) { return raw({0x66, 0xf7, uint8_t(0xd0 | r)}); }
x86& x86::neg16(reg r) { return raw({0x66, 0xf7, uint8_t(0xd8 | r)}); }

x86& x86::nop_to(uint32_t address)
{
    // Adds nothing when the code has already reached the address.
    while (here() < address)
        bytes.push_back(0x90);
    return *this;
}

x86& x86::push(reg r) { return raw({uint8_t(0x50 + r)}); }
x86& x86::pop(reg r) { return raw({uint8_t(0x58 + r)}); }

x86& x86::mov8_abs(uint32_t address, uint8_t value)
{
    return raw({0xc6, 0x05, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24),
                value});
}

x86& x86::mov16_abs(uint32_t address, uint16_t value)
{
    return raw({0x66, 0xc7, 0x05, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                uint8_t(address >> 24), uint8_t(value), uint8_t(value >> 8)});
}

x86& x86::mov32_abs(uint32_t address, uint32_t value)
{
    return raw({0xc7, 0x05, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(address >> 24),
                uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

// Jumps to the address stored at table + 4 * index. No range check is emitted, so the code before
// it must bound the index.
x86& x86::jmp_table(reg index, uint32_t table)
{
    return raw({0xff, 0x24, uint8_t(0x85 | index << 3), uint8_t(table), uint8_t(table >> 8), uint8_t(table >> 16),
                uint8_t(table >> 24)});
}

x86& x86::address_of(int label)
{
    absolutes_.push_back({bytes.size(), label});
    return raw({0, 0, 0, 0});
}

x86& x86::ret() { return raw({0xc3}); }

// Always the 32-bit form, so the instruction's size does not depend on how far away the label is.
x86& x86::jcc(cond c, int label)
{
    raw({0x0f, uint8_t(0x80 | c)});
    fixups_.push_back({bytes.size(), label});
    return raw({0, 0, 0, 0});
}

x86& x86::jmp(int label)
{
    raw({0xe9});
    fixups_.push_back({bytes.size(), label});
    return raw({0, 0, 0, 0});
}

// The label holds -1 until at() places it, which must happen before code() if anything refers to
// it.
int x86::label()
{
    labels_.push_back(-1);
    return int(labels_.size()) - 1;
}

x86& x86::at(int label)
{
    labels_[size_t(label)] = int64_t(bytes.size());
    return *this;
}

// Patches a copy, so more code can be added and code() called again. Jump distances count from the
// end of their 4-byte field: a jmp at offset 0 has its field at 1, so a label at 8 gives 3 and one
// at 0 gives -5.
std::vector<uint8_t> x86::code() const
{
    std::vector<uint8_t> out = bytes;
    for (const auto& [pos, label] : fixups_) {
        const uint32_t rel = uint32_t(labels_[size_t(label)] - int64_t(pos + 4));
        for (int k = 0; k < 4; k++)
            out[pos + size_t(k)] = uint8_t(rel >> (8 * k));
    }
    // Unlike jumps, these depend on origin, which must be the address the code will run at.
    for (const auto& [pos, label] : absolutes_) {
        const uint32_t a = origin + uint32_t(labels_[size_t(label)]);
        for (int k = 0; k < 4; k++)
            out[pos + size_t(k)] = uint8_t(a >> (8 * k));
    }
    return out;
}

} // namespace mkgame
