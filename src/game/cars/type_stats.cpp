/*
 * Finds the stats bytes that depend on the car id by following the set-up code's x86 instructions
 * for one id at a time. A walk starts with the id in BX, decides the branches that follow a 16-bit
 * compare of BX with a constant, and records the bytes stored through ECX or EDX. The extraction
 * then compares the walks and drops stores made by instructions that every id reached, keeping
 * what is left as offset and value pairs. Loading puts the resulting table in file-level state,
 * where it stays until another table is set or a reset clears it.
 */
#include "game/cars/type_stats.h"

#include "host/runtime/game_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int VISITS = 4096;
// Counted in bytes, not instructions: a four-byte store uses four of these.
constexpr int STORES = 1024;
constexpr uint8_t SIGNATURE[6] = {0x51, 0x56, 0x89, 0xc6, 0x89, 0xd1};
constexpr int REG_ECX = 1, REG_EDX = 2, REG_BX = 3, REG_BH = 7;

// One byte written by the set-up code. The instruction's address is kept so that the extraction
// can tell shared stores from per-car ones.
struct store {
    uint32_t at;
    uint8_t offset;
    uint8_t value;
};
// Addresses are in execution order after a walk; the extraction sorts them in place for binary
// search. Stores keep their execution order.
struct walk_record {
    uint32_t visited[VISITS];
    int nvisited;
    store stores[STORES];
    int nstores;
};

// Compares instead of subtracting, because the difference of two unsigned addresses may not fit in
// the int that qsort and bsearch expect.
int cmp_u32(const void* a, const void* b)
{
    const uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The visited addresses of one walk, for the loop check.
struct visit_set {
    // Twice the walk's limit, so the table stays about half full at most. The probe in add needs a
    // free slot to stop at when the address is new.
    static constexpr int SLOTS = 2 * VISITS;
    uint32_t keys[SLOTS];
    bool used[SLOTS];
    void clear() { memset(used, 0, sizeof used); }
    // False when the address was there already.
    bool add(uint32_t a)
    {
        uint32_t h = (a * 2654435761u) % SLOTS;
        while (used[h]) {
            if (keys[h] == a)
                return false;
            // Linear probing, wrapping from the last slot to the first.
            h = (h + 1) % SLOTS;
        }
        used[h] = true;
        keys[h] = a;
        return true;
    }
};

// What one instruction is, as far as the walk needs to know.
struct insn {
    // Includes a 0x66 prefix. It stays 0 when the bytes are cut short, so the cut flag has to be
    // checked before stepping by it.
    int len;
    bool p66;
    int op;  // one-byte opcode, or 0x100 + the second byte after 0F
    bool has_modrm;
    modrm_operand m;
    int32_t imm;
    int32_t rel;
};

// The instruction's length and operands; false when it is outside the table.
// *cut is set when the bytes end inside it.
bool decode(const uint8_t* b, int n, insn* in, bool* cut)
{
    *in = {};
    *cut = false;
    int pos = 0;
    if (n > 0 && b[0] == 0x66) {
        in->p66 = true;
        pos = 1;
    }
    if (pos >= n) {
        *cut = true;
        return true;
    }
    int op = b[pos++];
    // The 0x66 prefix shrinks full-size immediates from four bytes to two; one-byte immediates are
    // unaffected.
    const int imm = in->p66 ? 2 : 4;
    int immsz = 0, relsz = 0;
    bool modrm_form = false;
    if (op == 0x0f) {
        if (pos >= n) {
            *cut = true;
            return true;
        }
        const int op2 = b[pos++];
        op = 0x100 + op2;
        if (op2 >= 0x80 && op2 <= 0x8f)
            relsz = 4;
        else if ((op2 >= 0x90 && op2 <= 0x9f) || op2 == 0xaf || op2 == 0xb6 || op2 == 0xb7 || op2 == 0xbe ||
                 op2 == 0xbf)
            modrm_form = true;
        else
            return false;
    } else if (op < 0x40) {
        // The eight arithmetic groups below 0x40 share one layout: low bits 0 to 3 take a ModRM
        // byte, 4 a byte immediate and 5 a full-size one. Low bits 6 and 7 are refused.
        const int low = op & 7;
        if (low < 4)
            modrm_form = true;
        else if (low == 4)
            immsz = 1;
        else if (low == 5)
            immsz = imm;
        else
            return false;
    } else if (op <= 0x5f || (op >= 0x90 && op <= 0x99) || op == 0xc3) {
    } else if (op == 0x69 || op == 0x81 || op == 0xc7) {
        modrm_form = true;
        immsz = imm;
    } else if (op == 0x6b || op == 0x80 || op == 0x83 || op == 0xc0 || op == 0xc1 || op == 0xc6) {
        modrm_form = true;
        immsz = 1;
    } else if ((op >= 0x70 && op <= 0x7f) || op == 0xeb) {
        relsz = 1;
    } else if ((op >= 0x84 && op <= 0x8b) || op == 0x8d || op == 0xd1 || op == 0xd3 || op == 0xff ||
               op == 0xf6 || op == 0xf7) {
        modrm_form = true;
    } else if (op >= 0xb0 && op <= 0xb7) {
        immsz = 1;
    } else if (op >= 0xb8 && op <= 0xbf) {
        immsz = imm;
    } else if (op == 0xe8 || op == 0xe9) {
        relsz = 4;
    } else {
        return false;
    }
    in->op = op;
    if (modrm_form) {
        in->has_modrm = true;
        pos = modrm(b, n, &in->m, pos);
        if (pos < 0) {
            *cut = true;
            return true;
        }
        // For these two opcodes the ModRM reg field selects the operation, and only the test form
        // (0 or 1) carries an immediate. F7 with reg 3, a negate, has none, and assuming one would
        // put every later instruction out of step.
        if ((op == 0xf6 || op == 0xf7) && in->m.reg <= 1)
            immsz = op == 0xf6 ? 1 : imm;
    }
    // No accepted opcode has both an immediate and a relative offset, so the tail is a single
    // value.
    const int tail = immsz + relsz;
    if (pos + tail > n) {
        *cut = true;
        return true;
    }
    // Read as little-endian and sign-extended: a byte 0xff becomes -1, and the bytes 2c 01 become
    // 300.
    int32_t v = 0;
    if (tail == 1)
        v = int8_t(b[pos]);
    else if (tail == 2)
        v = int16_t(uint16_t(b[pos] | b[pos + 1] << 8));
    else if (tail == 4)
        v = int32_t(uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 |
                    uint32_t(b[pos + 3]) << 24);
    if (immsz)
        in->imm = v;
    else
        in->rel = v;
    in->len = pos + tail;
    return true;
}

bool byte_form(int op) { return op == 0x80 || op == 0x88 || op == 0x8a || op == 0xc0 || op == 0xc6 || op == 0xf6; }
// Register number 7 means BH only in byte operations; in wider ones it is EDI. Number 3 counts in
// both, being BL or BX.
bool bx_reg(int r, bool bh) { return r == REG_BX || (bh && r == REG_BH); }

// True when the instruction, stepped over, leaves something else in BX.
bool ends_car_id(const insn& in)
{
    // Only register writes matter here: a ModRM operand names a register when mod is 3, otherwise
    // it is memory and BX survives.
    const int op = in.op;
    const modrm_operand& m = in.m;
    const bool rm_bx = m.mod == 3 && bx_reg(m.rm, byte_form(op));
    if (op < 0x40) {
        if (!in.has_modrm || (op >= 0x38 && op <= 0x3b))
            return false;
        // Bit 1 of these opcodes gives the direction: set, the reg field is the destination;
        // clear, the r/m operand is.
        if (op & 2)
            return bx_reg(m.reg, (op & 7) == 2);
        return rm_bx;
    }
    switch (op) {
    case 0x43: case 0x4b: case 0x5b: case 0x93: case 0xb3: case 0xb7: case 0xbb:
        return true;
    case 0x69: case 0x6b: case 0x8b: case 0x8d: case 0x1af: case 0x1b6: case 0x1b7: case 0x1be: case 0x1bf:
        return bx_reg(m.reg, false);
    case 0x8a:
        return bx_reg(m.reg, true);
    // Reg 7 in this group is a compare, which writes nothing.
    case 0x80: case 0x81: case 0x83:
        return m.reg != 7 && rm_bx;
    case 0x88: case 0x89: case 0xc6: case 0xc7: case 0xc0: case 0xc1: case 0xd1: case 0xd3:
        return rm_bx;
    // Only not and neg (2 and 3) write their operand; test only reads it, and the multiplies and
    // divides put their results in AX and DX.
    case 0xf6: case 0xf7:
        return (m.reg == 2 || m.reg == 3) && rm_bx;
    case 0xff:
        return m.reg <= 1 && rm_bx;
    default:
        return op >= 0x190 && op <= 0x19f && rm_bx;
    }
}

// True when the flags may no longer come from the compare of the car id. Calls count too. Moves,
// pushes and pops are left out because they keep the flags, so they may stand between a compare
// and its branch.
bool ends_flags(int op)
{
    return op < 0x50 || op == 0x69 || op == 0x6b || op == 0x80 || op == 0x81 || op == 0x83 || op == 0x84 ||
           op == 0x85 || op == 0xc0 || op == 0xc1 || op == 0xd1 || op == 0xd3 || op == 0xe8 || op == 0xf6 ||
           op == 0xf7 || op == 0xff || op == 0x1af;
}

// A store into the stats block: [ECX or EDX + displacement], no SIB byte.
bool stats_target(const modrm_operand& m)
{
    return m.mod != 3 && !m.sib && (m.rm == REG_ECX || m.rm == REG_EDX) && !(m.mod == 0 && m.rm == 5);
}

// Follows one id's path until the first return. Calls are stepped over without entering them, and
// BX is taken to survive them. Anything that cannot be decoded or followed ends the walk with an
// error instead of a partial result.
int walk(const pe_image* pe, int id, walk_record* w, visit_set* seen, char* msg, int size)
{
    uint32_t ip = CARSTATS_SETUP;
    bool id_in_bx = true, flags_cmp = false;
    int32_t constant = 0;
    w->nvisited = 0;
    w->nstores = 0;
    seen->clear();
    for (;;) {
        // Registers other than BX are not tracked, so a loop's exit could not be worked out;
        // coming back to any address is an error.
        if (!seen->add(ip))
            return exe_fail(msg, size, "loop at %08x", ip);
        // Asks for fewer and fewer bytes until the image can supply them, so that an instruction
        // close to the end of its section can still be decoded.
        int n = 16;
        const uint8_t* b = nullptr;
        while (n > 0 && !(b = pe_at(pe, ip, uint64_t(n))))
            n--;
        if (!b)
            return exe_fail(msg, size, "address %08x outside the image", ip);
        insn in;
        bool cut = false;
        if (!decode(b, n, &in, &cut))
            return exe_fail(msg, size, "unknown instruction at %08x (%02x %02x %02x)", ip, b[0], n > 1 ? b[1] : 0,
                        n > 2 ? b[2] : 0);
        if (cut) // the instruction runs past its section
            return exe_fail(msg, size, "address %08x outside the image", ip);
        if (w->nvisited >= VISITS)
            return exe_fail(msg, size, "walk too long at %08x", ip);
        w->visited[w->nvisited++] = ip;
        const uint32_t next = ip + uint32_t(in.len);
        const int op = in.op;
        const modrm_operand& m = in.m;

        // Splits a store into single bytes, lowest first: a two-byte store of 300 (0x12c) at
        // offset 20 gives 0x2c at 20 and 0x01 at 21.
        const auto record = [&](int bytes, uint32_t value) -> int {
            const int64_t offset = m.disp;
            // The last byte may lie at 255, the largest offset a uint8_t holds. Four bytes at 252
            // pass (252 + 4 = 256), at 253 they fail.
            if (offset < 0 || offset + bytes >= 257)
                return exe_fail(msg, size, "store outside the stats block at %08x", ip);
            for (int k = 0; k < bytes; k++) {
                if (w->nstores >= STORES)
                    return exe_fail(msg, size, "too many stores");
                w->stores[w->nstores++] = {ip, uint8_t(offset + k), uint8_t(value >> (8 * k))};
            }
            return 0;
        };

        if ((op == 0xc6 || op == 0xc7) && stats_target(m)) {
            if (record(op == 0xc6 ? 1 : in.p66 ? 2 : 4, uint32_t(in.imm)) < 0)
                return -1;
        } else if ((op == 0x88 || op == 0x89) && stats_target(m) && m.reg == REG_BX && id_in_bx) {
            // Only the low 16 bits of the register are known to hold the id, so the upper half of
            // a full-width store would be a guess.
            if (op == 0x89 && !in.p66)
                return exe_fail(msg, size, "32 bit store of the car id at %08x not understood", ip);
            if (record(op == 0x88 ? 1 : 2, uint32_t(id)) < 0)
                return -1;
        } else if (in.p66 && (op == 0x81 || op == 0x83) && m.mod == 3 && m.reg == 7 && m.rm == REG_BX) {
            // Skips the flag reset at the end of the loop, which would forget this compare at
            // once. Whether BX still holds the id is checked when a branch uses the result.
            constant = in.imm;
            flags_cmp = true;
            ip = next;
            continue;
        } else if ((op >= 0x70 && op <= 0x7f) || (op >= 0x180 && op <= 0x18f)) {
            bool taken = false;
            // A branch on any other flags falls through, as its outcome is unknown here.
            if (flags_cmp) {
                if (!id_in_bx)
                    return exe_fail(msg, size, "car id overwritten before the compare at %08x", ip);
                // Both readings are needed because the conditions differ in sign. With id 5 and
                // constant -1, "below" is taken (5 < 65535) but "less" is not (5 < -1).
                const uint16_t u = uint16_t(id), c = uint16_t(constant);
                const int16_t s = int16_t(u), sc = int16_t(c);
                switch (op & 0xf) {
                case 0x2: taken = u < c; break;
                case 0x3: taken = u >= c; break;
                case 0x4: taken = u == c; break;
                case 0x5: taken = u != c; break;
                case 0x6: taken = u <= c; break;
                case 0x7: taken = u > c; break;
                case 0xc: taken = s < sc; break;
                case 0xd: taken = s >= sc; break;
                case 0xe: taken = s <= sc; break;
                case 0xf: taken = s > sc; break;
                default: return exe_fail(msg, size, "unhandled condition at %08x", ip);
                }
            }
            // Offsets count from the end of the instruction: a two-byte jump at 0x1000 with offset
            // 0x10 lands on 0x1012. Negative offsets work through unsigned wrap-around.
            ip = taken ? next + uint32_t(in.rel) : next;
            continue;
        } else if (op == 0xeb || op == 0xe9) {
            ip = next + uint32_t(in.rel);
            continue;
        } else if (op == 0xc3) {
            return 0;
        }
        // Done after the store cases, so an instruction is judged by what BX held before it ran.
        if (ends_car_id(in))
            id_in_bx = false;
        if (ends_flags(op))
            flags_cmp = false;
        ip = next;
    }
}

// The array must be in rising order, which the extraction ensures before its first call.
bool holds(const uint32_t* sorted, int n, uint32_t a)
{
    return bsearch(&a, sorted, size_t(n), sizeof *sorted, cmp_u32) != nullptr;
}

const car_stats_entry* g_table;
// The table that kx5_car_stats_load installed, or null. Only this one is freed here; a table
// handed in by another caller stays that caller's.
car_stats_entry* g_owned;
int g_count;

} // namespace

int car_stats_extract(const pe_image* pe, car_stats_entry** table, int* count, char* msg, int msg_size)
{
    *table = nullptr;
    *count = 0;
    // The walk begins at a fixed address, so the bytes there are compared first; a different
    // executable is turned away before any of its code is followed.
    const uint8_t* head = pe_at(pe, CARSTATS_SETUP, sizeof SIGNATURE);
    if (!head || memcmp(head, SIGNATURE, sizeof SIGNATURE) != 0)
        return exe_fail(msg, msg_size, "KX5.EXE: the car stats setup is not at %08x (another build?)", CARSTATS_SETUP);
    // On the heap because of its size: 512 records of about 24 KB come to some 12 MB. One visit
    // set serves all the walks, since each clears it first.
    auto* walks = static_cast<walk_record*>(malloc(sizeof(walk_record) * CARSTATS_IDS));
    auto* seen = static_cast<visit_set*>(malloc(sizeof(visit_set)));
    if (!walks || !seen) {
        free(walks);
        free(seen);
        return exe_fail(msg, msg_size, "out of memory");
    }
    int result = 0;
    for (int id = 0; id < CARSTATS_IDS && result == 0; id++)
        result = walk(pe, id, &walks[id], seen, msg, msg_size);
    // Addresses that every id reached. Taken from the first walk after sorting, they come out in
    // rising order, as holds needs.
    std::vector<uint32_t> common;
    if (result == 0) {
        for (int id = 0; id < CARSTATS_IDS; id++)
            qsort(walks[id].visited, size_t(walks[id].nvisited), sizeof(uint32_t), cmp_u32);
        for (int i = 0; i < walks[0].nvisited; i++) {
            const uint32_t a = walks[0].visited[i];
            bool everywhere = true;
            for (int id = 1; id < CARSTATS_IDS && everywhere; id++)
                everywhere = holds(walks[id].visited, walks[id].nvisited, a);
            if (everywhere)
                common.push_back(a);
        }
    }
    std::vector<car_stats_entry> out;
    for (int id = 0; id < CARSTATS_IDS && result == 0; id++) {
        const walk_record& w = walks[id];
        std::vector<car_stats_pair> pairs;
        // Filters by instruction address, not by value: a shared instruction that stores the id
        // itself is dropped as well, although its value differs between cars. Repeated stores to
        // one offset all stay, in execution order.
        for (int s = 0; s < w.nstores; s++)
            if (!holds(common.data(), int(common.size()), w.stores[s].at))
                pairs.push_back({w.stores[s].offset, w.stores[s].value});
        if (pairs.empty())
            continue;
        auto* p = static_cast<car_stats_pair*>(malloc(sizeof(car_stats_pair) * pairs.size()));
        memcpy(p, pairs.data(), sizeof(car_stats_pair) * pairs.size());
        out.push_back({int16_t(id), p, int32_t(pairs.size())});
    }
    free(walks);
    free(seen);
    if (result == 0 && out.empty())
        result = exe_fail(msg, msg_size, "KX5.EXE: no per car tables found");
    if (result != 0) {
        for (car_stats_entry& e : out)
            free(const_cast<car_stats_pair*>(e.pairs));
        return -1;
    }
    *table = static_cast<car_stats_entry*>(malloc(sizeof(car_stats_entry) * out.size()));
    memcpy(*table, out.data(), sizeof(car_stats_entry) * out.size());
    *count = int(out.size());
    return 0;
}

// Frees each entry's pairs before the array, which holds the only pointers to them. Null is
// accepted.
void car_stats_free(car_stats_entry* table, int count)
{
    if (!table)
        return;
    for (int i = 0; i < count; i++)
        free(const_cast<car_stats_pair*>(table[i].pairs));
    free(table);
}

// Appends to the vector without clearing it; after a read error the bytes already read stay there.
int exe_file_read(const char* path, std::vector<uint8_t>* bytes)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return -1;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    // fread returns 0 both at the end of the file and on an error, so the stream has to be asked
    // before it is closed.
    const bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? -2 : 0;
}

int kx5_car_stats_load(const char* exe_path)
{
    // Needed only during the call: the pairs are copies, not pointers into these bytes.
    std::vector<uint8_t> bytes;
    if (exe_file_read(exe_path, &bytes) != 0)
        return -1;
    pe_image pe;
    if (pe_open(&pe, bytes.data(), bytes.size()) != 0)
        return -2;
    car_stats_entry* table = nullptr;
    int count = 0;
    char msg[CARSTATS_MESSAGE];
    if (car_stats_extract(&pe, &table, &count, msg, sizeof msg) != 0) {
        rt_file_cannot_go_on();
        fprintf(stderr, "%s\n", msg);
        return -1;
    }
    car_stats_set_table(table, count);
    // Set after the call above, which releases the previous owned table only when it differs from
    // the new one. Setting it earlier would leak the old table.
    g_owned = table;
    return 0;
}

void car_stats_set_table(car_stats_entry* table, int count)
{
    // Runs before g_count changes, because the old count is needed to free the old entries.
    // Pointers taken earlier from car_stats_table are dangling after this.
    if (g_owned && g_owned != table) {
        car_stats_free(g_owned, g_count);
        g_owned = nullptr;
    }
    g_table = table;
    g_count = count;
}

const car_stats_entry* car_stats_table(int* count)
{
    *count = g_count;
    return g_table;
}

void car_stats_reset()
{
    // Also frees a loaded table, since null differs from any owned one.
    car_stats_set_table(nullptr, 0);
}
