/*
 * Interprets x86 code one instruction at a time against a small model of registers, flags and
 * stack, recording memory writes instead of performing them. replay_stores loops: decode turns the
 * bytes at ip into an instruction, then step hands it to the routine for its kind, which updates
 * the machine or appends a store and gives the next address. Each register carries a mask of its
 * known parts, and reading an unknown part ends the replay rather than yielding a guess. Failures
 * pass upward as -1, with the message already written by exe_fail.
 */
#include "host/runtime/store_replay.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace {

// STEPS ends a replay that loops forever. STORES has to match the length of the stores array in
// replayed_stores, since store() checks only this constant.
constexpr int STEPS = 100000, STACK = 64, STORES = 1024;
constexpr int EAX = 0;

// The register file: values with a known mask per register (bit 0 low byte,
// bit 1 second byte, bit 2 upper half), the flags and the stack.
struct machine {
    // Bits of v whose part is not marked in k mean nothing, so reads go through get(), which
    // checks the mask.
    uint32_t v[8];
    uint8_t k[8];
    // flags says that zf, sf and of are valid. cf has its own cf_known because inc and dec set the
    // other three but leave the carry as it was.
    bool flags, cf_known, zf, sf, of, cf;
    uint32_t sv[STACK];
    uint8_t sk[STACK];
    int sp;

    // Register r of an operand of size bytes (r 4..7 of size 1 are AH..BH).
    struct part {
        // Register index, bit position of the part in it, and the mask bits that must be known to
        // read it.
        int r, shift;
        uint8_t need;
    };
    static part at(int r, int size)
    {
        // The second byte lives in the register four below: r 5 at size 1 gives register 1, shift
        // 8, mask bit 2, which is CH.
        if (size == 1)
            return r < 4 ? part{r, 0, 1} : part{r - 4, 8, 2};
        // A 16-bit operand needs the two low parts (3), a 32-bit one all three (7).
        return {r, 0, uint8_t(size == 2 ? 3 : 7)};
    }
    // A register can be readable at one width and not at another: after a byte move into AL of an
    // unknown EAX, AL reads but EAX fails.
    bool get(int r, int size, uint32_t* out) const
    {
        const part p = at(r, size);
        if ((k[p.r] & p.need) != p.need)
            return false;
        *out = (v[p.r] >> p.shift) & operand_mask(size);
        return true;
    }
    void set(int r, int size, uint32_t value)
    {
        const part p = at(r, size);
        // Only the operand's own bits are replaced: 0x12 written to AH of 0xaabbccdd gives
        // 0xaabb12dd. The other parts keep both their value and their known state.
        const uint32_t m = operand_mask(size) << p.shift;
        v[p.r] = (v[p.r] & ~m) | ((value << p.shift) & m);
        k[p.r] |= p.need;
    }
    // r must already be cut to the operand size, or a leftover upper bit would hide a zero result.
    void result_flags(uint32_t r, int size)
    {
        zf = r == 0;
        sf = (r >> (8 * size - 1)) & 1;
        flags = true;
    }
    // add (sub false) or sub of b from a at the operand size.
    uint32_t arith(bool sub, uint32_t a, uint32_t b, int size)
    {
        // Both operands are masked first, so that the unsigned compares for the carry work at 8
        // and 16 bits as well.
        const uint32_t m = operand_mask(size), top = 1u << (8 * size - 1);
        a &= m;
        b &= m;
        const uint32_t r = (sub ? a - b : a + b) & m;
        // A subtraction borrows when a is below b. An addition carried when its cut result is
        // below a: 0xf0 + 0x20 at size 1 gives 0x10.
        cf = sub ? a < b : r < a;
        // Signed overflow: the operands' signs differ for sub, or agree for add, and the result's
        // sign is not a's. At size 1, 0x7f + 1 gives 0x80 and sets it.
        of = ((sub ? (a ^ b) : ~(a ^ b)) & (a ^ r) & top) != 0;
        cf_known = true;
        result_flags(r, size);
        return r;
    }
    // Whether condition cc of a Jcc holds (the conditions the subset takes).
    bool holds(int cc) const
    {
        bool taken = false;
        // Conditions come in pairs whose low bit negates the first. cc 5 shares case 2 with cc 4
        // and is inverted at the end, so it holds when zf is clear. The default serves 14 and 15,
        // since branch() refuses the remaining codes before calling here.
        switch (cc >> 1) {
        case 1: taken = cf; break;
        case 2: taken = zf; break;
        case 3: taken = cf || zf; break;
        case 6: taken = sf != of; break;
        default: taken = zf || sf != of; break;
        }
        return cc & 1 ? !taken : taken;
    }
};

// The bytes of one instruction as far as the image holds them.
struct fetch {
    const uint8_t* b;
    int n, pos;
    bool cut;
    // Little-endian read. When too few bytes are left it consumes nothing and returns 0, and cut
    // stays set, so a caller can make several reads and test cut once.
    uint32_t take(int bytes)
    {
        if (pos + bytes > n) {
            cut = true;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < bytes; i++)
            v |= uint32_t(b[pos + i]) << (8 * i);
        pos += bytes;
        return v;
    }
    // Sign extension makes short backward jumps and small negative constants work: the byte 0xfe
    // becomes -2.
    int32_t signed_imm(int bytes)
    {
        const uint32_t v = take(bytes);
        return bytes == 1 ? int8_t(v) : bytes == 2 ? int16_t(v) : int32_t(v);
    }
};

// Opcodes for which a 66 prefix is understood; others with it are refused.
bool takes_66(int op)
{
    return op == 0x01 || op == 0x29 || op == 0x30 || op == 0x31 || (op >= 0x38 && op <= 0x4f) || op == 0x81 ||
           op == 0x83 || (op >= 0x88 && op <= 0x8b) || op == 0x8d || op == 0x90 || op == 0xa2 || op == 0xa3 ||
           (op >= 0xb0 && op <= 0xbf) || op == 0xc6 || op == 0xc7;
}

// FF is left out on purpose: switch_target reads the ModRM and SIB bytes of that jump itself.
bool has_modrm(int op)
{
    return op == 0x01 || op == 0x29 || op == 0x30 || op == 0x31 || (op >= 0x38 && op <= 0x3b) || op == 0x81 ||
           op == 0x83 || (op >= 0x88 && op <= 0x8b) || op == 0x8d || op == 0xc6 || op == 0xc7;
}

// The bytes of the immediate or displacement after the operand; 0 for none.
int immediate_bytes(int op, int osz)
{
    // These constants shrink to two bytes under a 66 prefix.
    if (op == 0x81 || op == 0xc7 || (op >= 0xb8 && op <= 0xbf))
        return osz;
    if (op == 0x83 || op == 0xc6 || (op >= 0xb0 && op <= 0xb7) || (op >= 0x70 && op <= 0x7f) || op == 0xeb)
        return 1;
    // Addresses and near jump distances stay four bytes whatever the operand size. The last test
    // covers the two-byte conditional jumps.
    if (op == 0xa2 || op == 0xa3 || op == 0xe9 || op >= 0x180)
        return 4;
    return 0;
}

struct instruction {
    int op;  // one-byte opcode, or 0x100 + the byte after 0F
    int osz; // 2 with a 66 prefix, else 4
    modrm_operand o;
    int32_t imm;
    // Address just past the decoded bytes, from which relative jumps count. For FF it is only past
    // the opcode, and switch_target supplies the destination instead.
    uint32_t next;
    fetch f; // where the operand ends, for the jump table's own bytes
};

// The instruction at ip, as far as the subset knows its shape: 0, or -1 with
// the message when the image ends inside it or the subset refuses its form.
int decode(const pe_image* pe, uint32_t ip, instruction* in, char* msg, int size)
{
    // An x86 instruction has at most 15 bytes, so 16 suffice. Near the end of the image the window
    // shrinks until pe_at accepts it, so a short last instruction still decodes.
    int n = 16;
    const uint8_t* bytes = nullptr;
    while (n > 0 && !(bytes = pe_at(pe, ip, uint64_t(n))))
        n--;
    if (!bytes)
        return exe_fail(msg, size, "code at %08x not in the image", ip);
    *in = {};
    fetch& f = in->f;
    f = {bytes, n, 0, false};
    bool p66 = false;
    int op = -1;
    // Prefixes may come in any number and order. 66 is remembered and 2E (the CS override) is
    // dropped; the first other byte is the opcode.
    while (op < 0 && !f.cut) {
        const int x = int(f.take(1));
        if (x == 0x66)
            p66 = true;
        else if (x != 0x2e)
            op = x;
    }
    if (f.cut)
        return exe_fail(msg, size, "code at %08x not in the image", ip);
    // Of the two-byte opcodes only 0F 80 to 0F 8F pass, the conditional jumps with a 32-bit
    // distance.
    if (op == 0x0f) {
        op = 0x100 + int(f.take(1));
        if (!f.cut && (op < 0x180 || op > 0x18f))
            return exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
    }
    if (p66 && !takes_66(op))
        return exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
    in->op = op;
    in->osz = p66 ? 2 : 4;
    if (has_modrm(op)) {
        f.pos = modrm(f.b, f.n, &in->o, f.pos);
        if (f.pos < 0)
            return exe_fail(msg, size, "code at %08x not in the image", ip);
    }
    if (const int bytes_of_imm = immediate_bytes(op, in->osz))
        in->imm = f.signed_imm(bytes_of_imm);
    // One test for the reads since the prefix loop: a cut second opcode byte or a cut immediate
    // both show up here.
    if (f.cut)
        return exe_fail(msg, size, "code at %08x not in the image", ip);
    in->next = ip + uint32_t(f.pos);
    return 0;
}

enum step_end { GO_ON, RETURNED, FAILED };

// The state of one replay. ip stays at the current instruction while it executes, so messages and
// recorded stores carry its address.
struct replay {
    const pe_image* pe;
    replayed_stores* out;
    char* msg;
    int size;
    uint32_t ip;
    machine m{};

    int reg(int r, int sz, uint32_t* value)
    {
        return m.get(r, sz, value) ? 0 : exe_fail(msg, size, "unknown register read at %08x", ip);
    }
    // A memory operand's address: a known base register plus the displacement,
    // or the displacement alone (absolute).
    int address(const modrm_operand& o, uint32_t* target, bool* absolute)
    {
        // Any SIB operand is refused, which includes those based on ESP. Operands such as [ebp+8]
        // pass as long as the base is known.
        if (o.sib)
            return exe_fail(msg, size, "scaled index operand at %08x", ip);
        *absolute = o.mod == 0 && o.rm == 5;
        // Stays 0 for an absolute operand, so the displacement alone becomes the target. With a
        // base the sum wraps at 32 bits, which is how negative displacements work.
        uint32_t base = 0;
        if (!*absolute && reg(o.rm, 4, &base) < 0)
            return -1;
        *target = base + uint32_t(o.disp);
        return 0;
    }
    int store(const modrm_operand& o, int sz, uint32_t value)
    {
        uint32_t target = 0;
        bool absolute = false;
        if (address(o, &target, &absolute) < 0)
            return -1;
        if (out->count >= STORES)
            return exe_fail(msg, size, "too many stores");
        // The value is cut to the store's width without sign extension: -1 stored as a byte is
        // kept as 255, stored as four bytes as -1.
        out->stores[out->count++] = {ip, target, uint8_t(sz), uint8_t(absolute), int32_t(value & operand_mask(sz))};
        return 0;
    }
    int calculate(const instruction& in);
    int move(const instruction& in);
    int stack(int op);
    int branch(const instruction& in, uint32_t* to);
    int switch_target(instruction& in, uint32_t* to);
    step_end step(instruction& in, uint32_t* to);
};

// Selects what step() sends to calculate(), whose last branch takes any opcode not tested before
// it as inc or dec. An opcode added here needs its own branch there.
bool calculates(int op)
{
    return op == 0x01 || op == 0x29 || op == 0x30 || op == 0x31 || (op >= 0x38 && op <= 0x3b) ||
           (op >= 0x40 && op <= 0x4f) || op == 0x81 || op == 0x83;
}

// Register arithmetic and the flags it leaves: add, sub, xor, cmp, inc, dec.
int replay::calculate(const instruction& in)
{
    const modrm_operand& o = in.o;
    const int op = in.op, osz = in.osz;
    uint32_t a = 0, b = 0;
    if (op == 0x01 || op == 0x29) {
        if (o.mod != 3)
            return exe_fail(msg, size, "arithmetic on memory at %08x", ip);
        // Both registers must be known before anything changes. The destination is the rm operand,
        // and arith sets the flags as it computes the result.
        if (reg(o.rm, osz, &a) < 0 || reg(o.reg, osz, &b) < 0)
            return -1;
        m.set(o.rm, osz, m.arith(op == 0x29, a, b, osz));
    } else if (op == 0x30 || op == 0x31) {
        const int sz = op == 0x30 ? 1 : osz;
        if (o.mod != 3)
            return exe_fail(msg, size, "xor to memory at %08x", ip);
        // A register xored with itself is zero whatever it held, so this common way of clearing
        // one is accepted even when its value is unknown.
        if (o.rm != o.reg && (reg(o.rm, sz, &a) < 0 || reg(o.reg, sz, &b) < 0))
            return -1;
        const uint32_t r = o.rm == o.reg ? 0 : a ^ b;
        m.set(o.rm, sz, r);
        // xor clears carry and overflow, which makes the carry known again for a later unsigned
        // branch.
        m.cf = m.of = false;
        m.cf_known = true;
        m.result_flags(r, sz);
    } else if (op >= 0x38 && op <= 0x3b) {
        const int sz = op & 1 ? osz : 1;
        if (o.mod != 3)
            return exe_fail(msg, size, "cmp with memory at %08x", ip);
        if (reg(o.rm, sz, &a) < 0 || reg(o.reg, sz, &b) < 0)
            return -1;
        // 38 and 39 compare rm with reg, 3A and 3B reg with rm. The operands are swapped for the
        // latter so that the carry and sign come from the right order.
        if (op >= 0x3a)
            std::swap(a, b);
        m.arith(true, a, b, sz);
    } else if (op == 0x81 || op == 0x83) {
        // The reg field picks the operation: 0 add, 5 sub, 7 cmp.
        if (o.reg != 0 && o.reg != 5 && o.reg != 7)
            return exe_fail(msg, size, "unhandled group 1 operation at %08x", ip);
        if (o.mod != 3)
            return exe_fail(msg, size, "arithmetic on memory at %08x", ip);
        if (reg(o.rm, osz, &a) < 0)
            return -1;
        // cmp is a subtraction whose result is dropped, so 5 and 7 both subtract. The immediate is
        // already sign-extended: 83 with the byte 0xff adds or subtracts -1.
        b = m.arith(o.reg != 0, a, uint32_t(in.imm), osz);
        if (o.reg != 7)
            m.set(o.rm, osz, b);
    } else {
        // The register number sits in the low three bits: 0x40 to 0x47 are inc, 0x48 to 0x4f dec.
        const int r = op & 7;
        if (reg(r, osz, &a) < 0)
            return -1;
        const bool inc = op < 0x48;
        const uint32_t top = 1u << (8 * osz - 1), res = (inc ? a + 1 : a - 1) & operand_mask(osz);
        // Overflow happens at one value only: inc reaching the sign bit (0x7fff to 0x8000 at size
        // 2), or dec leaving it. cf and cf_known are not touched, so a carry from an earlier
        // compare survives.
        m.of = inc ? res == top : a == top;
        m.result_flags(res, osz);
        m.set(r, osz, res);
    }
    return 0;
}

// 8C lies inside the range but moves a segment register, which the machine does not model.
bool moves(int op)
{
    return (op >= 0x88 && op <= 0x8d && op != 0x8c) || op == 0xa2 || op == 0xa3 || (op >= 0xb0 && op <= 0xbf) ||
           op == 0xc6 || op == 0xc7;
}

// Moves between registers, constants and memory: the stores are the ones kept.
int replay::move(const instruction& in)
{
    const modrm_operand& o = in.o;
    const int op = in.op, osz = in.osz;
    uint32_t a = 0;
    if (op == 0x88 || op == 0x89) {
        const int sz = op == 0x88 ? 1 : osz;
        if (reg(o.reg, sz, &a) < 0)
            return -1;
        // mod 3 names a register, and any other mod is memory and becomes a recorded store.
        if (o.mod == 3)
            m.set(o.rm, sz, a);
        else if (store(o, sz, a) < 0)
            return -1;
    } else if (op == 0x8a || op == 0x8b) {
        const int sz = op == 0x8a ? 1 : osz;
        // Stores are listed, not applied, so there are no memory contents to load from.
        if (o.mod != 3)
            return exe_fail(msg, size, "memory read at %08x", ip);
        if (reg(o.rm, sz, &a) < 0)
            return -1;
        m.set(o.reg, sz, a);
    } else if (op == 0x8d) {
        // lea only computes the address, so it works where a load would be refused, but its base
        // register must be known.
        if (o.mod == 3)
            return exe_fail(msg, size, "lea without memory at %08x", ip);
        bool absolute = false;
        if (address(o, &a, &absolute) < 0)
            return -1;
        m.set(o.reg, osz, a);
    } else if (op == 0xa2 || op == 0xa3) {
        const int sz = op == 0xa2 ? 1 : osz;
        if (reg(EAX, sz, &a) < 0)
            return -1;
        // These opcodes carry a bare address. Building the operand with mod 0 and rm 5 makes
        // address() treat it as absolute.
        if (store({0, 0, 5, false, -1, in.imm}, sz, a) < 0)
            return -1;
    } else if (op == 0xc6 || op == 0xc7) {
        if (o.mod == 3 || o.reg != 0)
            return exe_fail(msg, size, "unhandled mov form at %08x", ip);
        if (store(o, op == 0xc6 ? 1 : osz, uint32_t(in.imm)) < 0)
            return -1;
    } else if (op <= 0xb7) {
        // At size 1 the numbers 4 to 7 select AH to BH, which set() resolves.
        m.set(op & 7, 1, uint32_t(in.imm));
    } else {
        m.set(op & 7, osz, uint32_t(in.imm));
    }
    return 0;
}

// push and pop of a whole register with what is known of it.
int replay::stack(int op)
{
    if (op <= 0x57) {
        if (m.sp >= STACK)
            return exe_fail(msg, size, "stack overflow at %08x", ip);
        // The known mask travels with the value, so a function may save and restore a register
        // whose content is unknown.
        m.sv[m.sp] = m.v[op & 7];
        m.sk[m.sp++] = m.k[op & 7];
    } else {
        if (m.sp == 0)
            return exe_fail(msg, size, "pop of the caller's stack at %08x", ip);
        m.sp--;
        m.v[op & 7] = m.sv[m.sp];
        m.k[op & 7] = m.sk[m.sp];
    }
    return 0;
}

// Whether a conditional jump is taken: only on flags the code has set.
int replay::branch(const instruction& in, uint32_t* to)
{
    // The low four bits are the condition in both the short and the near form.
    const int cc = in.op & 0xf;
    // Below, not below, below or equal, and above depend on the carry.
    const bool uses_cf = cc == 2 || cc == 3 || cc == 6 || cc == 7;
    // Overflow, sign and parity conditions are refused; holds() relies on this.
    if (cc < 2 || (cc > 7 && cc < 0xc))
        return exe_fail(msg, size, "unhandled condition at %08x", ip);
    // After an inc with no earlier carry, an equality branch can be decided but an unsigned one
    // cannot.
    if (!m.flags || (uses_cf && !m.cf_known))
        return exe_fail(msg, size, "branch on unknown flags at %08x", ip);
    *to = m.holds(cc) ? in.next + uint32_t(in.imm) : in.next;
    return 0;
}

// Only jmp [index * 4 + table], the form of a switch: the entry of the index.
int replay::switch_target(instruction& in, uint32_t* to)
{
    // A reference, because decode stopped right after the opcode and these reads continue from
    // there.
    fetch& f = in.f;
    const uint32_t mr = f.take(1), sib = f.take(1);
    const uint32_t table = f.take(4);
    const int index = int(sib >> 3) & 7;
    if (f.cut && mr == 0x24)
        return exe_fail(msg, size, "code at %08x not in the image", ip);
    // 0x24 is a jmp with a SIB byte. The SIB must have scale 4 and no base, only a 32-bit table
    // address, and index 4 means no index. SIB 0x8d, for example, splits into 2, 1 and 5: ECX
    // times 4.
    if (f.cut || mr != 0x24 || (sib >> 6) != 2 || (sib & 7) != 5 || index == 4)
        return exe_fail(msg, size, "unhandled indirect jump at %08x", ip);
    uint32_t a = 0;
    if (reg(index, 4, &a) < 0)
        return -1;
    // Computed in 64 bits so that a huge index lands outside the image instead of wrapping round
    // to a low address.
    const uint64_t entry = uint64_t(table) + 4 * uint64_t(a);
    const uint8_t* e = entry <= 0xffffffffu ? pe_at(pe, uint32_t(entry), 4) : nullptr;
    if (!e)
        return exe_fail(msg, size, "jump table entry outside the image at %08x", ip);
    *to = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
    return 0;
}

// One instruction's effect; *to: where the code goes on.
step_end replay::step(instruction& in, uint32_t* to)
{
    const int op = in.op;
    *to = in.next;
    int result = 0;
    if (op == 0xc3) {
        // With values still pushed, a real ret would take one of them as its return address.
        if (m.sp != 0) {
            exe_fail(msg, size, "ret with pushed values at %08x", ip);
            return FAILED;
        }
        return RETURNED;
    }
    if (op == 0xe9 || op == 0xeb)
        *to = in.next + uint32_t(in.imm);
    else if (op == 0xff)
        result = switch_target(in, to);
    else if ((op >= 0x70 && op <= 0x7f) || op >= 0x180)
        result = branch(in, to);
    else if (calculates(op))
        result = calculate(in);
    else if (moves(op))
        result = move(in);
    else if (op >= 0x50 && op <= 0x5f)
        result = stack(op);
    else if (op != 0x90)
        result = exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
    return result < 0 ? FAILED : GO_ON;
}

} // namespace

// On failure out still holds the stores made up to that point, with count telling how many.
int replay_stores(const pe_image* pe, uint32_t start, const uint32_t regs[8], uint32_t known, replayed_stores* out,
                  char* msg, int size)
{
    replay r{pe, out, msg, size, start};
    for (int i = 0; i < 8; i++) {
        r.m.v[i] = regs[i];
        // A known register starts with its three parts known, any other with none.
        r.m.k[i] = (known >> i) & 1 ? 7 : 0;
    }
    out->count = 0;
    for (int step = 0;; step++) {
        if (step >= STEPS)
            return exe_fail(msg, size, "no ret within %d instructions", STEPS);
        instruction in;
        if (decode(pe, r.ip, &in, msg, size) != 0)
            return -1;
        uint32_t to = 0;
        switch (r.step(in, &to)) {
        case RETURNED: return 0;
        case FAILED: return -1;
        case GO_ON: break;
        }
        r.ip = to;
    }
}

// Reads the ModRM byte, an optional SIB byte and the displacement. The bytes 45 f8 give mod 1, reg
// 0, rm 5, disp -8 and a position two further on.
int modrm(const uint8_t* b, int len, modrm_operand* out, int pos)
{
    if (pos < 0 || pos >= len)
        return -1;
    const uint8_t x = b[pos++];
    *out = {x >> 6, (x >> 3) & 7, x & 7, false, -1, 0};
    if (out->mod == 3)
        return pos;
    // mod 0 with rm 5 has no base register, just a 32-bit address.
    bool disp32 = out->mod == 2 || (out->mod == 0 && out->rm == 5);
    if (out->rm == 4) {
        if (pos >= len)
            return -1;
        out->sib = true;
        // Only the base is kept of the SIB byte. Base 5 under mod 0 again means a 32-bit
        // displacement in place of a base.
        out->sib_base = b[pos++] & 7;
        if (out->mod == 0 && out->sib_base == 5)
            disp32 = true;
    }
    if (out->mod == 1) {
        if (pos >= len)
            return -1;
        out->disp = int8_t(b[pos++]);
    } else if (disp32) {
        if (pos + 4 > len)
            return -1;
        out->disp = int32_t(uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 |
                            uint32_t(b[pos + 3]) << 24);
        pos += 4;
    }
    return pos;
}

// The constant -1 lets a caller report and return in one statement. Text longer than size is cut.
int exe_fail(char* msg, int size, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(msg, size_t(size), format, ap);
    va_end(ap);
    return -1;
}
