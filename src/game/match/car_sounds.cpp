/*
 * Plays the sounds of one car for its present state, and restarts the demo's computer cars from
 * start sets that are read out of the game's own machine code. The first respawn copies the loaded
 * image, makes it readable as a file and steps through the switch once per row and variant,
 * recording the stores it makes. The finished table and its loaded flag are kept for later
 * respawns. A respawn then starts the cars, picks a variant not yet used, copies that entry into
 * the records and places the cars on the route.
 */
#include "game/match/car_sounds.h"

#include "game/cars/ai_car.h"
#include "game/cars/car_record.h"
#include "game/match/event_queue.h"
#include "game/render/camera_variant.h"
#include "game/match/world_step.h"
#include "game/render/scene_objects.h"
#include "host/runtime/bind.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_fn.h"
#include "host/runtime/guest_mem.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr uint32_t SKID = 1, REWARD = 7, SHIELD = 21, FIRE = 32, RAMP = 3, PRIORITY = 99;

void play(const match_sound_env* e, uint32_t id, uint32_t volume, uint32_t pan, uint32_t level)
{
    // The fifth word is the instance; all ones stands where the sound isn't tied to one car's
    // number, as the shield's is.
    const uint32_t w[6] = {id, volume, pan, level, 0xffffffffu, 0};
    mt_sound_table_call(e, 0, w, 6);
}

void stop(const match_sound_env* e, uint32_t id, uint32_t instance)
{
    mt_sound_call(e, gf::sound_mgr_stop, id, instance);
}

// The engine sound of car types 16..224; the boss has none here.
uint32_t engine_sound(int32_t type)
{
    static const uint8_t ids[14] = {60, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 65};
    // Types go in steps of 16: 16 takes entry 0 (60) and 224 takes entry 13 (65). The caller
    // treats 0 as no engine sound.
    if (type < 16 || type > 224 || type % 16 != 0)
        return 0;
    return ids[type / 16 - 1];
}

uint32_t call_at(const respawn_env* e, uint32_t address, std::initializer_list<uint32_t> words)
{
    return e->call(e->user, address, words.begin(), int(words.size()));
}

template <uint32_t A, int... C, class... W>
    requires game_fn_taking<game_fn<A, C...>, int(sizeof...(W))>
uint32_t call(const respawn_env* e, game_fn<A, C...> f, W... words)
{
    (void)game_args(f, words...);
    return call_at(e, A, {uint32_t(words)...});
}

int fail(char* msg, int size, const char* what, uint32_t at)
{
    // A null or empty buffer drops the text; the result is -1 either way, so callers can return it
    // directly.
    if (msg && size > 0)
        snprintf(msg, size_t(size), "%s at 0x%08x", what, at);
    return -1;
}

// Put together byte by byte, so p needs no alignment, which instruction operands don't have.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = uint8_t(v >> (8 * i));
}

// The register file of one symbolic run.
struct regs {
    // Indexed by the x86 register number: 0 eax, 1 ecx, 2 edx, 5 ebp, 6 esi.
    uint32_t v[8];
    // A register that isn't known may not be copied, compared, stored or used as an index.
    bool known[8];
};

// Takes a store into the entry by its address and width; false when it is none of the table's.
bool take_store(respawn_start* s, uint32_t* mask, bool called, uint32_t at, int width, uint32_t value)
{
    // Before the random call the code may store only into the four computer cars; after it, only
    // into the start set words and the viewer.
    if (!called) {
        const uint64_t off = uint64_t(at) - CAR_AIS;
        if (at < CAR_AIS || off >= 4 * uint64_t(CAR_AI_SIZE))
            return false;
        // Splits the offset into car and field: CAR_AI_SIZE + 8 is field 8 of car 1.
        const uint32_t k = uint32_t(off) / CAR_AI_SIZE, field = uint32_t(off) % CAR_AI_SIZE;
        // A record placed at address 0 gives a field's offset as its address.
        if (width == 16 && field == ai_car{0}.link_cursor().address()) {
            s->link[k] = int16_t(value);
            *mask |= 1u << k;
            return true;
        }
        if (width == 32 && field == ai_car{0}.placement_node().address()) {
            s->start[k] = int32_t(value);
            *mask |= 1u << (4 + k);
            return true;
        }
        return false;
    }
    if (width != 32)
        return false;
    // Mask bits 0 to 3 stand for the links, 4 to 7 for the start nodes, 8 to 10 for these words
    // and 11 for the viewer; together they make the 0xfff that a complete case needs.
    for (uint32_t k = 0; k < 3; k++)
        if (at == mtr::WORDS + 4 * k) {
            s->words[k] = int32_t(value);
            *mask |= 1u << (8 + k);
            return true;
        }
    if (at == mtr::VIEWER) {
        s->viewer = int32_t(value);
        *mask |= 1u << 11;
        return true;
    }
    return false;
}

// One case of the game's switch: row r, variant v.
int run_case(const pe_image* pe, respawn_start* s, int r, int v, char* msg, int msg_size)
{
    // A small x86 interpreter that accepts only the instruction forms decoded below and fails on
    // any other, so a different image gives an error instead of wrong start sets.
    regs g{};
    // The registers as the switch expects them on entry: the row in eax, the variant in edx, and
    // the constants 0, 1 and 3 in ecx, ebp and esi. The others start unknown.
    g.v[0] = uint32_t(r), g.v[1] = 0, g.v[2] = uint32_t(v), g.v[5] = 1, g.v[6] = 3;
    g.known[0] = g.known[1] = g.known[2] = g.known[5] = g.known[6] = true;
    // state is 0 until the random bit is tested, 1 until the je that follows from it, then 2.
    int state = 0, steps = 0;
    bool called = false;
    uint32_t mask = 0, pc = mtr::CODE;
    for (;;) {
        if (pc == mtr::CODE_END) {
            // Reaching the end counts only when all twelve values were stored and the random
            // branch was passed.
            if (mask != 0xfff || state != 2)
                return fail(msg, msg_size, "incomplete case", mtr::CODE_END);
            return 0;
        }
        // Bounds the run, since a jump backwards could otherwise loop for ever.
        if (steps++ == mtr::STEPS)
            return fail(msg, msg_size, "too many steps", pc);
        // Sixteen bytes cover the longest form decoded in one step, a cmp with a prefixed near ja,
        // which takes nine.
        const uint8_t* b = pe_at(pe, pc, 16);
        if (!b)
            return fail(msg, msg_size, "outside the image", pc);
        // The operand-size prefix makes a store 16 bits wide and the instruction one byte longer.
        const bool p66 = b[0] == 0x66;
        const uint8_t* i = b + (p66 ? 1 : 0);
        const uint32_t extra = p66 ? 1 : 0;
        const uint8_t op = i[0];
        const int mod = i[1] >> 6, reg = (i[1] >> 3) & 7, rm = i[1] & 7;
        if (op >= 0xb8 && op <= 0xbf && !p66) {
            g.v[op - 0xb8] = le32(i + 1);
            g.known[op - 0xb8] = true;
            pc += 5;
        } else if (op == 0x25 && !p66) {
            // And with eax leaves its known flag alone, so a masked random number stays unknown.
            g.v[0] &= le32(i + 1);
            pc += 5;
        } else if ((op == 0x31 || op == 0x33) && !p66 && mod == 3) {
            // Xor of a register with itself gives 0 whatever it held, so this makes even an
            // unknown register known.
            if (reg != rm)
                return fail(msg, msg_size, "xor of two registers", pc);
            g.v[reg] = 0;
            g.known[reg] = true;
            pc += 2;
        } else if ((op == 0x89 || op == 0x8b) && !p66 && mod == 3) {
            // The two opcodes differ only in direction: 0x89 writes the r/m operand, 0x8b the reg
            // operand.
            const int dst = op == 0x89 ? rm : reg, src = op == 0x89 ? reg : rm;
            if (!g.known[src])
                return fail(msg, msg_size, "unknown register", pc);
            g.v[dst] = g.v[src];
            g.known[dst] = true;
            pc += 2;
        } else if ((op == 0x39 || op == 0x3b) && !p66 && mod == 3) {
            const int dst = op == 0x39 ? rm : reg, src = op == 0x39 ? reg : rm;
            if (!g.known[dst] || !g.known[src])
                return fail(msg, msg_size, "unknown register", pc);
            // No flags are kept, so the ja must come right after the cmp and both are run as one
            // step.
            const uint32_t next = pc + 2;
            const uint8_t* j = b + 2;
            const uint32_t jx = j[0] == 0x66 ? 1 : 0;
            uint32_t after = 0;
            int32_t rel = 0;
            if (j[jx] == 0x77) {
                // The displacement counts from the end of the ja, two bytes long in its short form
                // and six in the near one.
                after = next + jx + 2;
                rel = int8_t(j[jx + 1]);
            } else if (j[jx] == 0x0f && j[jx + 1] == 0x87) {
                after = next + jx + 6;
                rel = int32_t(le32(j + jx + 2));
            } else {
                return fail(msg, msg_size, "cmp not followed by ja", next);
            }
            // ja compares unsigned: 8 against 7 jumps, 7 against 7 falls through, and 0xffffffff
            // is above 7.
            pc = g.v[dst] > g.v[src] ? after + uint32_t(rel) : after;
        } else if ((op == 0x89 && mod == 0 && rm == 5) || op == 0xa3) {
            // 0xa3 stores eax and has no ModRM byte, so its address starts one byte earlier and
            // the instruction is five bytes long, not six.
            const int src = op == 0xa3 ? 0 : reg;
            const uint32_t at = le32(i + (op == 0xa3 ? 1 : 2));
            if (!g.known[src])
                return fail(msg, msg_size, "store of an unknown register", pc);
            if (!take_store(s, &mask, called, at, p66 ? 16 : 32, g.v[src]))
                return fail(msg, msg_size, "unexpected store", pc);
            pc += (op == 0xa3 ? 5 : 6) + extra;
        } else if (op == 0xe8 && !p66) {
            // The one call allowed is to the random generator. It isn't entered: its result is
            // marked unknown, and stores are then held to the second group.
            if (called || pc + 5 + le32(i + 1) != gf::crt_rand)
                return fail(msg, msg_size, "unexpected call", pc);
            called = true;
            g.known[0] = false;
            pc += 5;
        } else if (op == 0xa8 && i[1] == 0x01 && called && state == 0) {
            state = 1;
            pc += 2 + extra;
        } else if (op == 0x74 || (op == 0x0f && i[1] == 0x84)) {
            const uint32_t after = pc + extra + (op == 0x74 ? 2 : 6);
            // The branch must skip to the end when the random bit is clear. The run takes the
            // fall-through, so the optional words are recorded too; ai_cars_respawn makes the
            // random choice itself.
            const uint32_t target = after + (op == 0x74 ? uint32_t(int32_t(int8_t(i[1]))) : le32(i + 2));
            if (state != 1 || target != mtr::CODE_END)
                return fail(msg, msg_size, "je elsewhere", pc);
            state = 2;
            pc = after;
        } else if (op == 0xe9 && !p66) {
            pc += 5 + le32(i + 1);
        } else if (op == 0xeb && !p66) {
            pc += 2 + uint32_t(int32_t(int8_t(i[1])));
        } else if (op == 0x2e && !p66 && i[1] == 0xff && i[2] == 0x24 && (i[3] >> 6) == 2 && (i[3] & 7) == 5) {
            const int index = (i[3] >> 3) & 7;
            // Eight targets, one for each event type from 1 to 8; index 3 reads the word 12 bytes
            // into the table.
            if (!g.known[index] || g.v[index] > 7)
                return fail(msg, msg_size, "jump table index", pc);
            const uint8_t* t = pe_at(pe, le32(i + 4) + 4 * g.v[index], 4);
            if (!t)
                return fail(msg, msg_size, "jump table outside the image", pc);
            pc = le32(t);
        } else {
            return fail(msg, msg_size, "unknown instruction", pc);
        }
    }
}

respawn_table table;
bool loaded = false;

void no_table() { rt_stop("ai_cars_respawn: no start set table", mtr::RESPAWN); }

void build_table()
{
    // The start sets are read out of the game's code in its image.
    const rt_file_reader reading(mtr::RESPAWN);
    // The headers are read first because they tell how much of the image to copy.
    uint8_t headers[mtr::HEADERS];
    g_read(GUEST_IMAGE_BASE, headers, sizeof headers);
    const int64_t size = respawn_image_size(headers);
    if (size < 0)
        no_table();
    uint8_t* copy = static_cast<uint8_t*>(malloc(size_t(size)));
    if (!copy)
        no_table();
    g_read(GUEST_IMAGE_BASE, copy, size_t(size));
    // The copy has the layout of a loaded image, so its section headers must be changed before the
    // PE reader can find the code.
    respawn_image_as_file(copy, uint64_t(size));
    char msg[mtr::MESSAGE];
    const int r = respawn_table_load(&table, copy, uint64_t(size), msg, sizeof msg);
    free(copy);
    if (r != 0) {
        rt_file_cannot_go_on();
        fprintf(stderr, "kx5: ai_cars_respawn start sets: %s\n", msg);
        no_table();
    }
    loaded = true;
}

} // namespace

void car_sound_update(const match_sound_env* e, uint32_t c, bool h)
{
    const car_record car{c, h};
    const control_bytes ctl = car.controls();
    const motion_block m = car.motion();
    mt_music_locate(e, m.position().address(), camera_variant_word != 0 ? 0xffffffffu : 0);
    // Mode 4 only sets volume and pan to 0; the calls still go out, so stops and the reward flag
    // work as in other modes.
    const bool quiet = world::game_mode == 4;
    const uint32_t volume = quiet ? 0 : uint32_t(*e->listener_volume), pan = quiet ? 0 : uint32_t(*e->listener_pan);
    if (ctl.sliding() && !ctl.on_burning_ground() && !ctl.in_water() && !ctl.a_wheel_airborne())
        play(e, SKID, volume, pan, PRIORITY);
    // The flag is cleared once played, so one reward sounds once.
    if (ctl.rewarded()) {
        play(e, REWARD, volume, pan, PRIORITY);
        ctl.rewarded() = 0;
    }
    if (h) {
        // The car's number serves as the shield sound's instance, so one car losing its shield
        // doesn't stop another's.
        const uint32_t number = uint32_t(int32_t(car.number().get()));
        if (ctl.shielded()) {
            const uint32_t w[6] = {SHIELD, volume, pan, PRIORITY, number, 0};
            mt_sound_table_call(e, 0, w, 6);
        } else {
            stop(e, SHIELD, number);
        }
        if (number == 0) {
            // A shield silences the fire even while the car burns.
            if ((!ctl.burning() && !ctl.on_burning_ground()) || ctl.shielded())
                stop(e, FIRE, 0xffffffffu);
            else
                play(e, FIRE, volume, pan, PRIORITY);
        }
    }
    // Taken in 64 bits so the product can't overflow, and without sign so reversing sounds like
    // driving forward. A speed of 50 with a top speed of 200 gives level 25; 99 is the highest.
    const int64_t speed = std::abs(int64_t(m.speed().get())) * 100;
    const int32_t top = car.stats().top_speed_tick();
    // A zero top speed is no car the game sets up; the engine then sounds flat out.
    const int64_t percent = top != 0 ? speed / top : 99;
    const uint32_t level = uint32_t(percent < 100 ? percent : 99);
    const bool wrecked = ctl.wrecked() != 0;
    if (const uint32_t id = engine_sound(car.type())) {
        if (wrecked)
            stop(e, id, 0xffffffffu);
        else
            play(e, id, volume, pan, level);
    }
    const int16_t event = car.contact().ground_event();
    if (event != 0 && !wrecked)
        play(e, RAMP, volume, pan, uint32_t(int32_t(event)));
}

// Rows of 15 vectors of 12 bytes: s = 1 and t = 2 lies 180 + 24 = 204 bytes in.
uint32_t car_pair_vec(int32_t s, int32_t t) { return mtr::PAIR_VECTORS + uint32_t(180 * s + 12 * t); }

int64_t respawn_image_size(const uint8_t* h)
{
    const uint64_t nt = le32(h + 0x3c);
    // 248 bytes are the signature (4), the file header (20) and the 32-bit optional header (224).
    if (nt + 248 > mtr::HEADERS)
        return -1;
    // The section table follows the optional header, whose size is read from the file header: nt =
    // 128 and a size of 224 put it at 376.
    const uint64_t first = nt + 24 + le16(h + nt + 20), count = le16(h + nt + 6);
    if (first + 40 * count > mtr::HEADERS)
        return -1;
    uint64_t size = mtr::HEADERS;
    for (uint64_t k = 0; k < count; k++) {
        const uint8_t* s = h + first + 40 * k;
        // The size is the furthest end of a section with file data, address plus raw size: 0x1000
        // + 0x600 gives 0x1600. Sections without file data don't count.
        if (le32(s + 20) != 0 && uint64_t(le32(s + 12)) + le32(s + 16) > size)
            size = uint64_t(le32(s + 12)) + le32(s + 16);
    }
    if (size + GUEST_IMAGE_BASE > mtr::IMAGE_LIMIT)
        return -1;
    return int64_t(size);
}

void respawn_image_as_file(uint8_t* copy, uint64_t size)
{
    if (size < mtr::HEADERS || respawn_image_size(copy) < 0)
        return;
    const uint64_t nt = le32(copy + 0x3c);
    const uint64_t first = nt + 24 + le16(copy + nt + 20), count = le16(copy + nt + 6);
    for (uint64_t k = 0; k < count; k++) {
        uint8_t* s = copy + first + 40 * k;
        // With the file offset set to the section's address, a reader that expects a file finds
        // the bytes where loading put them.
        if (le32(s + 20) != 0)
            put32(s + 20, le32(s + 12));
    }
}

int respawn_table_load(respawn_table* t, const uint8_t* copy, uint64_t size, char* msg, int msg_size)
{
    pe_image pe;
    if (pe_open(&pe, copy, size) != 0)
        return fail(msg, msg_size, "not a PE image", 0);
    // A failure below leaves the table partly filled; build_table then stops before it sets
    // loaded.
    memset(t, 0, sizeof *t);
    for (int r = 0; r < mtr::ROWS; r++)
        for (int v = 0; v < mtr::VARIANTS; v++)
            if (run_case(&pe, &(*t)[r][v], r, v, msg, msg_size) != 0)
                return -1;
    return 0;
}

void ai_cars_respawn(const respawn_env* e)
{
    if (!loaded)
        build_table();
    const int32_t counter = int32_t(uint32_t(world::respawn_counter.get()) + 1);
    world::respawn_counter = counter;
    // The first four calls each stage a start; the fifth schedules event 1, clears the counter and
    // the demo flag, and starts no cars.
    if (counter > 4) {
        call(e, gf::rt_schedule_event, 1, 0);
        world::respawn_counter = 0;
        world::demo = 0;
        return;
    }
    call(e, gf::carsys_freeze_reset_all);
    call(e, gf::debris_clear);
    call(e, gf::start_nodes_clear_used);
    const int32_t n = computer_car_count;
    const int32_t count = n < CAR_AIS_MAX ? n : CAR_AIS_MAX;
    for (int32_t j = 0; j < count; j++) {
        const car_record car{car_ai_at(j), false};
        call(e, gf::ai_car_start, car.address(), uint32_t(car.type()), 1);
        scene_object{world::ai_objects[size_t(j)]}.draw() = 1;
        car.weapons().accuracy() = 100;
        // Takes 0 to 63 off the health, after ai_car_start has run on the record. Each draw
        // advances the generator, so moving one changes the variant drawn below.
        car.stats().health() = int32_t(uint32_t(car.stats().health().get()) - (call(e, gf::crt_rand) & 63));
    }
    // Looks from a random variant onwards for one not used yet: from 2, with 2 and 3 used, it
    // takes 0. When all four are used the random one stands.
    const uint32_t b = call(e, gf::crt_rand) % 4;
    uint32_t v = b;
    for (uint32_t k = 0; k < 4; k++)
        if (world::start_variants_used[(b + k) % 4] == 0) {
            v = (b + k) % 4;
            break;
        }
    for (uint32_t k = 0; k < 4; k++)
        world::ai_targets[k] = k < 2 ? 3 : 1;
    world::start_variants_used[v] = 1;
    world::demo_viewer = 0;
    const int8_t type = int8_t(call(e, gf::game_get_event_type));
    // Other event types keep the link and node that ai_car_start left, and draw no further random
    // number.
    if (type >= 1 && type <= 8) {
        const respawn_start& s = table[type - 1][v];
        for (uint32_t k = 0; k < 4; k++) {
            const ai_car car{car_ai_at(int(k))};
            car.link_cursor() = s.link[k];
            car.placement_node() = s.start[k];
        }
        // The same random bit that the game's code tests before its je; when it is clear the words
        // stay as they were and the viewer stays 0.
        if (call(e, gf::crt_rand) & 1) {
            for (uint32_t k = 0; k < 3; k++)
                world::start_set_words[k] = s.words[k];
            world::demo_viewer = s.viewer;
        }
    }
    // Comes last, once the records hold their link and start node, and covers only the cars in
    // play, which may be fewer than the four written above.
    for (int32_t j = 0; j < count; j++)
        call(e, gf::ai_place_on_route_node, car_ai_at(j));
}

// Null until the first respawn has built the table, and again after a reset.
const respawn_table* ai_respawn_table() { return loaded ? &table : nullptr; }

void respawn_reset()
{
    // The next respawn reads the start sets from the image again.
    memset(&table, 0, sizeof table);
    loaded = false;
}
