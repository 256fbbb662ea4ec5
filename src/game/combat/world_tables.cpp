#include "game/combat/world_tables.h"

#include "game/cars/type_stats.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/guest_mem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int STEPS = 100000, STACK = 64, STORES = 1024;
constexpr uint32_t IMAGE_BYTES = 0xa0d000;
constexpr int EAX = 0, LOOP_STORES = 490;

struct template_store {
    uint8_t offset, size;
    int32_t value;
};
// What the game's section loop writes into each record, in its order.
constexpr template_store LOOP0[14] = {{16, 4, 1},  {26, 1, 0},  {25, 1, 0},  {4, 4, 0},   {8, 4, 0},
                                      {12, 4, 0},  {0, 4, 0},   {28, 1, 255}, {29, 1, 255}, {30, 1, 255},
                                      {31, 1, 255}, {32, 1, 255}, {33, 1, 255}, {24, 1, 0}};
// The clear loop of the warp records: byte +0, word +4, dword +32.
constexpr template_store CLEAR[3] = {{0, 1, 0}, {4, 2, 0}, {32, 4, 0}};

uint32_t size_mask(int size) { return size == 4 ? 0xffffffffu : size == 2 ? 0xffffu : 0xffu; }

// The register file: values with a known mask per register (bit 0 low byte,
// bit 1 second byte, bit 2 upper half), the flags and the stack.
struct machine {
    uint32_t v[8];
    uint8_t k[8];
    bool flags, cf_known, zf, sf, of, cf;
    uint32_t sv[STACK];
    uint8_t sk[STACK];
    int sp;

    // Register r of an operand of size bytes (r 4..7 of size 1 are AH..BH).
    struct part {
        int r, shift;
        uint8_t need;
    };
    static part at(int r, int size)
    {
        if (size == 1)
            return r < 4 ? part{r, 0, 1} : part{r - 4, 8, 2};
        return {r, 0, uint8_t(size == 2 ? 3 : 7)};
    }
    bool get(int r, int size, uint32_t* out) const
    {
        const part p = at(r, size);
        if ((k[p.r] & p.need) != p.need)
            return false;
        *out = (v[p.r] >> p.shift) & size_mask(size);
        return true;
    }
    void set(int r, int size, uint32_t value)
    {
        const part p = at(r, size);
        const uint32_t m = size_mask(size) << p.shift;
        v[p.r] = (v[p.r] & ~m) | ((value << p.shift) & m);
        k[p.r] |= p.need;
    }
    void result_flags(uint32_t r, int size)
    {
        zf = r == 0;
        sf = (r >> (8 * size - 1)) & 1;
        flags = true;
    }
    // add (sub false) or sub of b from a at the operand size.
    uint32_t arith(bool sub, uint32_t a, uint32_t b, int size)
    {
        const uint32_t m = size_mask(size), top = 1u << (8 * size - 1);
        a &= m;
        b &= m;
        const uint32_t r = (sub ? a - b : a + b) & m;
        cf = sub ? a < b : r < a;
        of = ((sub ? (a ^ b) : ~(a ^ b)) & (a ^ r) & top) != 0;
        cf_known = true;
        result_flags(r, size);
        return r;
    }
};

// The bytes of one instruction as far as the image holds them.
struct fetch {
    const uint8_t* b;
    int n, pos;
    bool cut;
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

} // namespace

int cb2_exe_run_stores(const pe_image* pe, uint32_t start, const uint32_t regs[8], uint32_t known,
                       wt_store_list* out, char* msg, int size)
{
    auto m = std::make_unique<machine>();
    *m = {};
    for (int r = 0; r < 8; r++) {
        m->v[r] = regs[r];
        m->k[r] = (known >> r) & 1 ? 7 : 0;
    }
    out->count = 0;
    uint32_t ip = start;
    for (int step = 0;; step++) {
        if (step >= STEPS)
            return exe_fail(msg, size, "no ret within %d instructions", STEPS);
        int n = 16;
        const uint8_t* bytes = nullptr;
        while (n > 0 && !(bytes = pe_at(pe, ip, uint64_t(n))))
            n--;
        if (!bytes)
            return exe_fail(msg, size, "code at %08x not in the image", ip);
        fetch f{bytes, n, 0, false};
        bool p66 = false;
        int op = -1;
        while (op < 0 && !f.cut) {
            const int x = int(f.take(1));
            if (x == 0x66)
                p66 = true;
            else if (x != 0x2e)
                op = x;
        }
        if (f.cut)
            return exe_fail(msg, size, "code at %08x not in the image", ip);
        if (op == 0x0f) {
            op = 0x100 + int(f.take(1));
            if (!f.cut && (op < 0x180 || op > 0x18f))
                return exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
        }
        if (p66 && !takes_66(op))
            return exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
        const int osz = p66 ? 2 : 4;
        modrm_operand o{};
        const bool has_modrm = op == 0x01 || op == 0x29 || op == 0x30 || op == 0x31 || (op >= 0x38 && op <= 0x3b) ||
                               op == 0x81 || op == 0x83 || (op >= 0x88 && op <= 0x8b) || op == 0x8d || op == 0xc6 ||
                               op == 0xc7;
        if (has_modrm) {
            f.pos = modrm(f.b, f.n, &o, f.pos);
            if (f.pos < 0)
                return exe_fail(msg, size, "code at %08x not in the image", ip);
        }
        int32_t imm = 0;
        if (op == 0x81 || op == 0xc7 || (op >= 0xb8 && op <= 0xbf))
            imm = f.signed_imm(osz);
        else if (op == 0x83 || op == 0xc6 || (op >= 0xb0 && op <= 0xb7) || (op >= 0x70 && op <= 0x7f) || op == 0xeb)
            imm = f.signed_imm(1);
        else if (op == 0xa2 || op == 0xa3 || op == 0xe9 || op >= 0x180)
            imm = f.signed_imm(4);
        if (f.cut)
            return exe_fail(msg, size, "code at %08x not in the image", ip);
        const uint32_t next = ip + uint32_t(f.pos);

        const auto reg = [&](int r, int sz, uint32_t* value) {
            return m->get(r, sz, value) ? 0 : exe_fail(msg, size, "unknown register read at %08x", ip);
        };
        const auto address = [&](uint32_t* target, bool* absolute) {
            if (o.sib)
                return exe_fail(msg, size, "scaled index operand at %08x", ip);
            *absolute = o.mod == 0 && o.rm == 5;
            uint32_t base = 0;
            if (!*absolute && reg(o.rm, 4, &base) < 0)
                return -1;
            *target = base + uint32_t(o.disp);
            return 0;
        };
        const auto store = [&](int sz, uint32_t value) {
            uint32_t target = 0;
            bool absolute = false;
            if (address(&target, &absolute) < 0)
                return -1;
            if (out->count >= STORES)
                return exe_fail(msg, size, "too many stores");
            out->stores[out->count++] = {ip, target, uint8_t(sz), uint8_t(absolute), int32_t(value & size_mask(sz))};
            return 0;
        };

        uint32_t a = 0, b = 0;
        switch (op) {
        case 0x01:
        case 0x29:
            if (o.mod != 3)
                return exe_fail(msg, size, "arithmetic on memory at %08x", ip);
            if (reg(o.rm, osz, &a) < 0 || reg(o.reg, osz, &b) < 0)
                return -1;
            m->set(o.rm, osz, m->arith(op == 0x29, a, b, osz));
            break;
        case 0x30:
        case 0x31: {
            const int sz = op == 0x30 ? 1 : osz;
            if (o.mod != 3)
                return exe_fail(msg, size, "xor to memory at %08x", ip);
            if (o.rm != o.reg && (reg(o.rm, sz, &a) < 0 || reg(o.reg, sz, &b) < 0))
                return -1;
            const uint32_t r = o.rm == o.reg ? 0 : a ^ b;
            m->set(o.rm, sz, r);
            m->cf = m->of = false;
            m->cf_known = true;
            m->result_flags(r, sz);
            break;
        }
        case 0x38:
        case 0x39:
        case 0x3a:
        case 0x3b: {
            const int sz = op & 1 ? osz : 1;
            if (o.mod != 3)
                return exe_fail(msg, size, "cmp with memory at %08x", ip);
            if (reg(o.rm, sz, &a) < 0 || reg(o.reg, sz, &b) < 0)
                return -1;
            if (op >= 0x3a)
                std::swap(a, b);
            m->arith(true, a, b, sz);
            break;
        }
        case 0x81:
        case 0x83:
            if (o.reg != 0 && o.reg != 5 && o.reg != 7)
                return exe_fail(msg, size, "unhandled group 1 operation at %08x", ip);
            if (o.mod != 3)
                return exe_fail(msg, size, "arithmetic on memory at %08x", ip);
            if (reg(o.rm, osz, &a) < 0)
                return -1;
            b = m->arith(o.reg != 0, a, uint32_t(imm), osz);
            if (o.reg != 7)
                m->set(o.rm, osz, b);
            break;
        case 0x88:
        case 0x89: {
            const int sz = op == 0x88 ? 1 : osz;
            if (reg(o.reg, sz, &a) < 0)
                return -1;
            if (o.mod == 3)
                m->set(o.rm, sz, a);
            else if (store(sz, a) < 0)
                return -1;
            break;
        }
        case 0x8a:
        case 0x8b: {
            const int sz = op == 0x8a ? 1 : osz;
            if (o.mod != 3)
                return exe_fail(msg, size, "memory read at %08x", ip);
            if (reg(o.rm, sz, &a) < 0)
                return -1;
            m->set(o.reg, sz, a);
            break;
        }
        case 0x8d: {
            if (o.mod == 3)
                return exe_fail(msg, size, "lea without memory at %08x", ip);
            bool absolute = false;
            if (address(&a, &absolute) < 0)
                return -1;
            m->set(o.reg, osz, a);
            break;
        }
        case 0x90:
            break;
        case 0xa2:
        case 0xa3: {
            const int sz = op == 0xa2 ? 1 : osz;
            if (reg(EAX, sz, &a) < 0)
                return -1;
            o = {0, 0, 5, false, -1, imm};
            if (store(sz, a) < 0)
                return -1;
            break;
        }
        case 0xc3:
            if (m->sp != 0)
                return exe_fail(msg, size, "ret with pushed values at %08x", ip);
            return 0;
        case 0xc6:
        case 0xc7:
            if (o.mod == 3 || o.reg != 0)
                return exe_fail(msg, size, "unhandled mov form at %08x", ip);
            if (store(op == 0xc6 ? 1 : osz, uint32_t(imm)) < 0)
                return -1;
            break;
        case 0xe9:
        case 0xeb:
            ip = next + uint32_t(imm);
            continue;
        case 0xff: {
            // Only jmp [index * 4 + table], the form of a switch.
            const uint32_t mr = f.take(1), sib = f.take(1);
            const uint32_t table = f.take(4);
            const int index = int(sib >> 3) & 7;
            if (f.cut && mr == 0x24)
                return exe_fail(msg, size, "code at %08x not in the image", ip);
            if (f.cut || mr != 0x24 || (sib >> 6) != 2 || (sib & 7) != 5 || index == 4)
                return exe_fail(msg, size, "unhandled indirect jump at %08x", ip);
            if (reg(index, 4, &a) < 0)
                return -1;
            const uint64_t entry = uint64_t(table) + 4 * uint64_t(a);
            const uint8_t* e = entry <= 0xffffffffu ? pe_at(pe, uint32_t(entry), 4) : nullptr;
            if (!e)
                return exe_fail(msg, size, "jump table entry outside the image at %08x", ip);
            ip = uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16 | uint32_t(e[3]) << 24;
            continue;
        }
        default:
            if (op >= 0x40 && op <= 0x4f) {
                const int r = op & 7;
                if (reg(r, osz, &a) < 0)
                    return -1;
                const bool inc = op < 0x48;
                const uint32_t top = 1u << (8 * osz - 1), res = (inc ? a + 1 : a - 1) & size_mask(osz);
                m->of = inc ? res == top : a == top;
                m->result_flags(res, osz);
                m->set(r, osz, res);
            } else if (op >= 0x50 && op <= 0x57) {
                if (m->sp >= STACK)
                    return exe_fail(msg, size, "stack overflow at %08x", ip);
                m->sv[m->sp] = m->v[op & 7];
                m->sk[m->sp++] = m->k[op & 7];
            } else if (op >= 0x58 && op <= 0x5f) {
                if (m->sp == 0)
                    return exe_fail(msg, size, "pop of the caller's stack at %08x", ip);
                m->sp--;
                m->v[op & 7] = m->sv[m->sp];
                m->k[op & 7] = m->sk[m->sp];
            } else if (op >= 0xb0 && op <= 0xb7) {
                m->set(op & 7, 1, uint32_t(imm));
            } else if (op >= 0xb8 && op <= 0xbf) {
                m->set(op & 7, osz, uint32_t(imm));
            } else if ((op >= 0x70 && op <= 0x7f) || op >= 0x180) {
                const int cc = op & 0xf;
                const bool uses_cf = cc == 2 || cc == 3 || cc == 6 || cc == 7;
                if (cc < 2 || (cc > 7 && cc < 0xc))
                    return exe_fail(msg, size, "unhandled condition at %08x", ip);
                if (!m->flags || (uses_cf && !m->cf_known))
                    return exe_fail(msg, size, "branch on unknown flags at %08x", ip);
                bool taken = false;
                switch (cc >> 1) {
                case 1: taken = m->cf; break;
                case 2: taken = m->zf; break;
                case 3: taken = m->cf || m->zf; break;
                case 6: taken = m->sf != m->of; break;
                default: taken = m->zf || m->sf != m->of; break;
                }
                if (cc & 1)
                    taken = !taken;
                ip = taken ? next + uint32_t(imm) : next;
                continue;
            } else {
                return exe_fail(msg, size, "unhandled instruction %02x at %08x", op, ip);
            }
            break;
        }
        ip = next;
    }
}

namespace {

bool inside(const wt_store& s, uint32_t base, uint32_t bytes)
{
    return s.target >= base && uint64_t(s.target) + s.size <= uint64_t(base) + bytes;
}

bool same_value(const wt_store& s, int32_t value)
{
    return (uint32_t(s.value) & size_mask(s.size)) == (uint32_t(value) & size_mask(s.size));
}

} // namespace

int cb2_warps_table_extract(const pe_image* pe, wt_warps* table, char* msg, int size)
{
    memset(table, 0, sizeof *table);
    auto list = std::make_unique<wt_store_list>();
    for (int event = -1; event <= 10; event++) {
        const uint32_t regs[8] = {uint32_t(event)};
        if (cb2_exe_run_stores(pe, WT_WARPS_SETUP, regs, 1u << EAX, list.get(), msg, size) != 0)
            return -1;
        for (int i = 0; i < list->count; i++) {
            const wt_store& s = list->stores[i];
            if (i < 9) {
                const template_store& t = CLEAR[i % 3];
                if (s.absolute)
                    return exe_fail(msg, size, "warp constants before the clear loop ended");
                if (s.target != WT_WARPS + WT_WARP_BYTES * uint32_t(i / 3) + t.offset || s.size != t.size ||
                    s.value != 0)
                    return exe_fail(msg, size, "warps clear loop not as expected at %08x", s.at);
                continue;
            }
            if (!s.absolute)
                return exe_fail(msg, size, "warps clear loop not as expected at %08x", s.at);
            if (event < 1 || event > 8)
                return exe_fail(msg, size, "event %d has warp constants", event);
            if (!inside(s, WT_WARPS, WT_WARPS_BYTES))
                return exe_fail(msg, size, "store at %08x writes %08x, outside the expected block", s.at, s.target);
            wt_warps::row& row = table->rows[event - 1];
            if (row.count >= 64)
                return exe_fail(msg, size, "too many constant stores");
            row.entries[row.count++] = {int16_t(s.target - WT_WARPS), s.size, s.value};
        }
        if (list->count < 9)
            return exe_fail(msg, size, "warps clear loop not as expected");
    }
    return 0;
}

int cb2_collapse_table_extract(const pe_image* pe, wt_collapse* table, char* msg, int size)
{
    memset(table, 0, sizeof *table);
    auto list = std::make_unique<wt_store_list>();
    const uint32_t regs[8] = {};
    if (cb2_exe_run_stores(pe, WT_COLLAPSE_RESET, regs, 0, list.get(), msg, size) != 0)
        return -1;
    int loop = 0;
    for (int i = 0; i < list->count; i++) {
        const wt_store& s = list->stores[i];
        if (!s.absolute) {
            const template_store& t = LOOP0[loop % 14];
            if (loop >= LOOP_STORES ||
                s.target != WT_SECTIONS + WT_SECTION_BYTES * uint32_t(loop / 14) + t.offset || s.size != t.size ||
                !same_value(s, t.value))
                return exe_fail(msg, size, "collapse section loop not as expected at %08x", s.at);
            loop++;
            continue;
        }
        if (loop > 0 && loop < LOOP_STORES)
            return exe_fail(msg, size, "constant store inside the section loop at %08x", s.at);
        if (!inside(s, WT_SECTIONS, WT_SECTIONS_BYTES))
            return exe_fail(msg, size, "store at %08x writes %08x, outside the expected block", s.at, s.target);
        const wt_entry e = {int16_t(s.target - WT_SECTIONS), s.size, s.value};
        if (loop == 0) {
            if (s.target < WT_CONTROL)
                return exe_fail(msg, size, "state store inside the table");
            if (table->first_count >= 64)
                return exe_fail(msg, size, "too many constant stores");
            table->first[table->first_count++] = e;
        } else {
            if (table->second_count >= 512)
                return exe_fail(msg, size, "too many constant stores");
            table->second[table->second_count++] = e;
        }
    }
    if (loop != LOOP_STORES)
        return exe_fail(msg, size, "collapse section loop not as expected");
    return 0;
}

int cb2_world_tables_load(const char* path, wt_warps* warps, wt_collapse* collapse, char* msg, int size)
{
    std::vector<uint8_t> bytes;
    switch (exe_file_read(path, &bytes)) {
    case -1:
        return exe_fail(msg, size, "cannot open %s", path);
    case -2:
        return exe_fail(msg, size, "cannot read %s", path);
    }
    pe_image pe;
    if (pe_open(&pe, bytes.data(), bytes.size()) != 0)
        return exe_fail(msg, size, "%s is not a PE executable", path);
    if (cb2_warps_table_extract(&pe, warps, msg, size) != 0)
        return -1;
    return cb2_collapse_table_extract(&pe, collapse, msg, size);
}

namespace {
wt_warps g_warps;
wt_collapse g_collapse;
int g_state;
} // namespace

void wt_load()
{
    if (g_state)
        return;
    pe_image pe{};
    pe.data = g_span(GUEST_IMAGE_BASE, IMAGE_BYTES).data();
    pe.size = IMAGE_BYTES;
    pe.image_base = GUEST_IMAGE_BASE;
    pe.nsections = 1;
    pe.sections[0] = {GUEST_IMAGE_BASE, IMAGE_BYTES, 0};
    char msg[WT_MESSAGE] = "";
    // The game's own code, read out of its image: what it cannot take is KX5.EXE's fault.
    const rt_file_reader reading(WT_WARPS_SETUP);
    if (cb2_warps_table_extract(&pe, &g_warps, msg, sizeof msg) != 0 ||
        cb2_collapse_table_extract(&pe, &g_collapse, msg, sizeof msg) != 0) {
        rt_file_cannot_go_on();
        fprintf(stderr, "kx5: world tables: %s\n", msg);
        rt_stop("world tables not extracted", WT_WARPS_SETUP);
    }
    g_state = 1;
}

bool wt_loaded() { return g_state != 0; }
const wt_warps* wt_warps_table() { return &g_warps; }
const wt_collapse* wt_collapse_table() { return &g_collapse; }

void wt_reset()
{
    g_state = 0;
    memset(&g_warps, 0, sizeof g_warps);
    memset(&g_collapse, 0, sizeof g_collapse);
}

namespace {

// An entry's value, little-endian in its size, where it fits in the block.
void put(uint8_t* block, uint32_t bytes, const wt_entry& e)
{
    if (e.offset < 0 || uint32_t(e.offset) + e.size > bytes)
        return;
    for (int i = 0; i < e.size; i++)
        block[e.offset + i] = uint8_t(uint32_t(e.value) >> (8 * i));
}

void put_le(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        p[i] = uint8_t(v >> (8 * i));
}

} // namespace

int32_t cb2_world_warps_setup(uint8_t* warps, int32_t event, const wt_warps* table)
{
    for (uint32_t k = 0; k < 3; k++) {
        uint8_t* w = warps + WT_WARP_BYTES * k;
        w[0] = 0;
        put_le(w + 4, 0, 2);
        put_le(w + 32, 0, 4);
    }
    if (event < 1 || event > 8)
        return event - 1;
    const wt_warps::row& row = table->rows[event - 1];
    for (int i = 0; i < row.count && i < 64; i++)
        put(warps, WT_WARPS_BYTES, row.entries[i]);
    return row.count;
}

void cb2_world_collapse_reset(uint8_t* sections, const wt_collapse* table)
{
    for (int i = 0; i < table->first_count && i < 64; i++)
        put(sections, WT_SECTIONS_BYTES, table->first[i]);
    for (uint32_t s = 0; s < WT_SECTION_COUNT; s++) {
        uint8_t* r = sections + WT_SECTION_BYTES * s;
        memset(r, 0, 16);
        put_le(r + 16, 1, 4);
        put_le(r + 24, 0, 2);
        r[26] = 0;
        put_le(r + 28, 0xffffffffu, 4);
        put_le(r + 32, 0xffff, 2);
    }
    for (int i = 0; i < table->second_count && i < 512; i++)
        put(sections, WT_SECTIONS_BYTES, table->second[i]);
}
