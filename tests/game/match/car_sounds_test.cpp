/*
 * Runs three game routines by their guest addresses, with their callees replaced by logging stubs,
 * then compares the logged calls and the guest memory left behind. The sound tests set up car
 * records by hand. The respawn tests first load a small PE image assembled here, because the
 * routine decodes its start sets from the machine code of that image on its first call. Small
 * formulas give the planted numbers, so the checks can recompute what each row, variant and car
 * should hold. The last test hands bare files straight to the loader.
 */
#include "game/cars/ai_car.h"
#include "game/cars/car.h"
#include "game/cars/car_record.h"
#include "game/match/car_sounds.h"
#include "game/render/camera_variant.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

void rt_bind_match_mt2_carsnd();

namespace car_sounds_test {
namespace {

using kit::call_line;

constexpr uint32_t SOUND_UPDATE = 0x45b5f0, PAIR_VEC = 0x45c1c4, RESPAWN = 0x45c56c;
constexpr uint32_t SOUND_OBJ = 0x700000, SOUND_TABLE = 0x700100, SOUND_ENTRY0 = 0x4f0010;
// ROWS is the guest address of the first jump table, while mtr::ROWS is the number of rows. A
// standard case takes 150 bytes (92 for the cars, 13 for the coin toss, 40 for the words and
// viewer, 5 for the final jump), so the stride of 160 keeps neighbours apart; a longer case would
// overwrite the next one.
constexpr uint32_t ROW_CODE = 0x45c800, CASE_CODE = 0x45c900, CASE_STRIDE = 0xa0, ROWS = 0x4e0000, VARS = 0x4e0100;

uint32_t call(uint32_t a, std::vector<uint32_t> w = {}) { return uint32_t(rt_call(a, w.data(), int(w.size()))); }

// The game's start sets as a switch on the row (eax) and the variant (edx).
struct start_code {
    // The bytes are gathered here and `at` is the guest address of the first one, so relative
    // jumps come out right only if the buffer is poked at `at`.
    std::vector<uint8_t> b;
    uint32_t at;
    explicit start_code(uint32_t at) : at(at) {}
    uint32_t here() const { return at + uint32_t(b.size()); }
    start_code& raw(std::initializer_list<uint8_t> bytes)
    {
        b.insert(b.end(), bytes);
        return *this;
    }
    start_code& word(uint32_t v) { return raw({uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
    start_code& mov_ebx(uint32_t v) { return raw({0xbb}).word(v); }
    start_code& mov_eax(uint32_t v) { return raw({0xb8}).word(v); }
    // The 0x66 prefix narrows the store to the low 16 bits of ebx; without it the same opcode
    // writes four bytes.
    start_code& store_bx(uint32_t a) { return raw({0x66, 0x89, 0x1d}).word(a); }
    start_code& store_ebx(uint32_t a) { return raw({0x89, 0x1d}).word(a); }
    start_code& store_eax(uint32_t a) { return raw({0xa3}).word(a); }
    start_code& rel32(uint8_t op, uint32_t target)
    {
        // x86 counts the displacement from the end of the instruction, so its address is taken
        // before any byte is appended: one opcode byte and four of displacement. Targets further
        // back wrap around in unsigned arithmetic, which gives the right negative displacement.
        const uint32_t next = here() + 5;
        return raw({op}).word(target - next);
    }
    start_code& je(uint32_t target)
    {
        const uint32_t next = here() + 6;
        return raw({0x0f, 0x84}).word(target - next);
    }
};

// The arguments show as decimal digits: row 2, variant 1, car 3 gives 213 here and 1213 in
// start_of. A mixed-up row, variant or car therefore reads back as a different number.
int16_t link_of(int r, int v, int k) { return int16_t(100 * r + 10 * v + k); }
int32_t start_of(int r, int v, int k) { return 1000 + 100 * r + 10 * v + k; }
int32_t word_of(int r, int v, int k) { return 7000 + 100 * r + 10 * v + k; }
// Runs from 1 to 32 without repeats and is never 0, so it can't be mistaken for a cleared viewer
// word.
int32_t viewer_of(int r, int v) { return 4 * r + v + 1; }

// What a test changes in case (r, v) of the code: the whole case is written by it when it returns true.
using case_writer = std::function<bool(start_code&, int r, int v)>;

// Lays down a complete case in the shape the loader accepts: a link and a start for four cars
// through ebx, then the coin toss, then three words and the viewer through eax.
void write_case(start_code& c, int r, int v)
{
    for (int k = 0; k < 4; k++) {
        c.mov_ebx(uint32_t(link_of(r, v, k))).store_bx(car_ai_at(k) + 1324);
        c.mov_ebx(uint32_t(start_of(r, v, k))).store_ebx(car_ai_at(k) + 1468);
    }
    // Calls the random routine, tests bit 0 of the result and leaves on an even one, so the words
    // and the viewer are stored only after an odd draw.
    c.rel32(0xe8, gf::crt_rand).raw({0xa8, 0x01}).je(mtr::CODE_END);
    for (uint32_t k = 0; k < 3; k++)
        c.mov_eax(uint32_t(word_of(r, v, int(k)))).store_eax(mtr::WORDS + 4 * k);
    c.mov_eax(uint32_t(viewer_of(r, v))).store_eax(mtr::VIEWER);
    c.rel32(0xe9, mtr::CODE_END);
}

mkgame::pe_builder start_image(const case_writer& change = nullptr)
{
    mkgame::pe_builder pe;
    start_code head(mtr::CODE);
    // mov edi, 7; cmp eax, edi; ja end; xor ecx, ecx; jmp [ROWS + eax * 4]
    head.raw({0xbf}).word(7).raw({0x39, 0xf8, 0x0f, 0x87});
    // The displacement counts from behind its own four bytes, which are not yet in the buffer,
    // hence the + 4.
    head.word(mtr::CODE_END - (head.here() + 4));
    head.raw({0x31, 0xc9, 0x2e, 0xff, 0x24, 0x85}).word(ROWS);
    pe.poke(mtr::CODE, head.b);
    for (int r = 0; r < mtr::ROWS; r++) {
        start_code row(ROW_CODE + 0x10 * uint32_t(r));
        row.raw({0x2e, 0xff, 0x24, 0x95}).word(VARS + 16 * uint32_t(r));
        pe.poke(row.at, row.b);
        pe.poke32(ROWS + 4 * uint32_t(r), row.at);
        for (int v = 0; v < mtr::VARIANTS; v++) {
            start_code c(CASE_CODE + CASE_STRIDE * uint32_t(4 * r + v));
            // A writer has to decide before it emits anything: when it returns false, the standard
            // case is appended to the same buffer.
            if (!change || !change(c, r, v))
                write_case(c, r, v);
            pe.poke(c.at, c.b);
            pe.poke32(VARS + 16 * uint32_t(r) + 4 * uint32_t(v), c.at);
        }
    }
    return pe;
}

struct CarSounds : kit::guest_process {
    kit::call_log log;
    // Draws are handed out from the front, and once the queue is empty a draw gives 0.
    std::deque<uint32_t> rands;
    uint32_t event_type = 3;

    CarSounds()
    {
        bind({rt_bind_match_mt2_carsnd});
        const struct {
            uint32_t a;
            const char* name;
        } callees[] = {{gf::sound_mgr_stop, "stop"},
                       {gf::sound_listener_locate, "locate"},
                       {SOUND_ENTRY0, "play"},
                       {gf::crt_rand, "rand"},
                       {gf::rt_schedule_event, "schedule"},
                       {gf::carsys_freeze_reset_all, "freeze"},
                       {gf::debris_clear, "debris"},
                       {gf::ai_car_start, "ai_start"},
                       {gf::start_nodes_clear_used, "nodes"},
                       {gf::game_get_event_type, "event"},
                       {gf::ai_place_on_route_node, "place"}};
        for (const auto& c : callees)
            log.stand_in(c.a, c.name);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>&) -> uint32_t {
            if (name == "event")
                return event_type;
            if (name != "rand" || rands.empty())
                return 0;
            const uint32_t r = rands.front();
            rands.pop_front();
            return r;
        };
        // The play routine is reached through pointers: the object's word at 28 leads to a table
        // whose first entry is SOUND_ENTRY0. The stub sits at that address, so all three writes
        // are needed for "play" to be logged.
        g_wr32(mta::SOUND_OBJECT, SOUND_OBJ);
        g_wr32(SOUND_OBJ + 28, SOUND_TABLE);
        g_wr32(SOUND_TABLE, SOUND_ENTRY0);
        // These two words come back as the volume 90 and the pan 7 in the expected play lines.
        g_wr32(0xc8500c, 90);
        g_wr32(0xc85058, 7);
    }
    std::vector<std::string> of(const std::string& name) const { return log.starting(name + "("); }
};

struct car_case {
    bool human;
    // The number also serves as the sound instance: car 0 stops sound 21 with instance 0, and car
    // 1 plays it with instance 1.
    int16_t number, type, forward;
    // The engine's level is the forward speed as a percentage of this, without its sign and capped
    // at 99: -50 of 100 gives 50, 25 of 100 gives 25 and 300 of 100 gives 99.
    int32_t top;
    std::vector<uint8_t> ctl; // control bytes set to 1
    int16_t ground_event;
    uint32_t camera, mode;
    std::vector<std::string> want; // after the listener's line
};

// The respawn's code range, words, car fields and the start-set table's
// shape, pinned whole.
TEST(RespawnLayout, TheWordsFieldsAndTableShapeWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {mtr::CODE, 0x45c6a0}, {mtr::CODE_END, 0x45c740}, {mtr::RESPAWN, 0x45c56c}, {mtr::COUNTER, 0x502fa8},
        {mtr::DEMO, 0x502f9c}, {mtr::VARIANTS_USED, 0x502fa0}, {mtr::TARGETS, 0x502fb4}, {mtr::VIEWER, 0x502fd8},
        {mtr::WORDS, 0x50307c}, {mtr::AI_OBJECTS, 0x5075e8}, {camera_variant_word.address(), 0x520e90},
        {mtr::GAME_MODE, 0x502fa4}, {mtr::PAIR_VECTORS, 0x50d0d8}, {ai_car{0}.link_cursor().address(), 1324},
        {ai_car{0}.placement_node().address(), 1468}, {car_record{0, false}.stats().health().address(), 1420},
        {car_record{0, false}.weapons().accuracy().address(), 2110}, {mtr::ROWS, 8}, {mtr::VARIANTS, 4},
        {mtr::STEPS, 200}, {mtr::MESSAGE, 200},
        {mtr::HEADERS, 4096}, {mtr::IMAGE_LIMIT, 0x1000000}, {sizeof(respawn_table), 1280},
        {offsetof(respawn_start, start), 8}, {offsetof(respawn_start, words), 24},
        {offsetof(respawn_start, viewer), 36},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

TEST_F(CarSounds, EachCarSoundsByItsStateTypeAndSpeed)
{
    const uint32_t none = 0xffffffffu;
    auto play = [](uint32_t id, uint32_t vol, uint32_t pan, uint32_t level, uint32_t inst = 0xffffffffu) {
        return call_line("play", {SOUND_OBJ, id, vol, pan, level, inst, 0});
    };
    auto stop = [](uint32_t id, uint32_t inst) { return call_line("stop", {SOUND_OBJ, id, inst}); };
    const car_case cases[] = {
        // Skid, reward, shield off, fire off, engine at half speed, ramp settling.
        {true, 0, 16, -50, 100, {2, 19}, 14, 1, 0,
         {play(1, 90, 7, 99), play(7, 90, 7, 99), stop(21, 0), stop(32, none), play(60, 90, 7, 50), play(3, 90, 7, 14)}},
        // Skid hushed in water; fire burns for car 0; engine capped at 99; the quiet game mode.
        {true, 0, 224, 300, 100, {2, 33, 26}, 0, 0, 4, {stop(21, 0), play(32, 0, 0, 99), play(65, 0, 0, 99)}},
        // The shield of another human car, its engine stopped by the wreck; no ramp sound when wrecked.
        {true, 1, 32, 10, 100, {14, 0}, 39, 0, 0, {play(21, 90, 7, 99, 1), stop(36, none)}},
        // A computer car: no shield or fire sounds; the wrecked boss has no engine sound here to stop.
        {false, 0, 240, 10, 100, {14, 26, 0}, 0, 0, 0, {}},
        {false, 0, 128, 25, 100, {}, 0, 0, 0, {play(48, 90, 7, 25)}},
        // A zero top speed sounds flat out rather than dividing by zero.
        {false, 0, 128, 25, 0, {}, 0, 0, 0, {play(48, 90, 7, 99)}},
    };
    for (const car_case& c : cases) {
        log.lines.clear();
        const uint32_t car = c.human ? car_human_at(1) : car_ai_at(2);
        // Human cases share one record and computer cases another, so the wipe keeps control bytes
        // of an earlier case from sounding again.
        g_fill(car, 0, car_record_size(c.human));
        g_wr16(car, uint16_t(c.number));
        g_wr16(car + car_type_at(c.human), uint16_t(c.type));
        const uint32_t m = car_block_at(car, c.human, CAR_MOTION), ctl = car_block_at(car, c.human, CAR_CONTROLS);
        g_wr16(m + 10, uint16_t(c.forward));
        g_wr32(car_block_at(car, c.human, CAR_STATS) + 180, uint32_t(c.top));
        for (uint8_t k : c.ctl)
            g_wr8(ctl + k, 1);
        g_wr16(car_block_at(car, c.human, CAR_CONTACT) + 14, uint16_t(c.ground_event));
        g_wr32(0x520e90, c.camera);
        g_wr32(mtr::GAME_MODE, c.mode);
        call(SOUND_UPDATE, {0, car, c.human ? 1u : 0u});
        std::vector<std::string> want = {call_line("locate", {m + 32, c.camera ? none : 0})};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(log.lines, want) << c.type;
        // Byte 19 is clear after the update whether or not the case had set it, so the reward
        // sound asked for by it plays once.
        EXPECT_EQ(g_rd8(ctl + 19), 0);
    }
    // Two words make a computer car: its motion block is where the computer layout has it.
    log.lines.clear();
    EXPECT_EQ(call(SOUND_UPDATE, {0, car_ai_at(2)}), 0u);
    // The camera word is still 0 from the last case, which is why the second argument is 0.
    EXPECT_EQ(log.lines.at(0), call_line("locate", {car_block_at(car_ai_at(2), false, CAR_MOTION) + 32, 0}));
}

TEST_F(CarSounds, PairVectorsAreFoundBySlots)
{
    EXPECT_EQ(call(PAIR_VEC, {0, 0}), 0x50d0d8u);
    // The offset is 2 * 180 for the first slot plus 3 * 12 for the second.
    EXPECT_EQ(call(PAIR_VEC, {2, 3}), 0x50d0d8u + 360 + 36);
}

// The start sets are read out of the game image's code: the player is told
// first that KX5.EXE is damaged, then the stop's details follow.
constexpr const char* DAMAGED_IMAGE =
    "pellvane: KX5.EXE: it is damaged, and the game cannot go on with it: copy KX5.EXE from the game's CD again.\n";

struct Respawn : CarSounds {
    Respawn() { g_wr32(CAR_AI_COUNT, 2); }
    // One respawn with the health draws of the cars, the variant draw and the coin toss.
    void respawn(uint32_t variant_draw, uint32_t coin)
    {
        // The order must follow the routine's own draws: one for the health of each of the two
        // cars, then the variant, then the coin. Assigning the whole queue also drops draws left
        // over from an earlier call.
        rands = {5, 70, variant_draw, coin};
        call(RESPAWN);
    }
    void expect_row(int r, int v, const char* why)
    {
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(int16_t(g_rd16(car_ai_at(k) + 1324)), link_of(r, v, k)) << why << " car " << k;
            EXPECT_EQ(int32_t(g_rd32(car_ai_at(k) + 1468)), start_of(r, v, k)) << why << " car " << k;
        }
    }
};

TEST_F(Respawn, TheFirstCallBuildsTheTableAndPlacesCarsZeroToThree)
{
    load(start_image());
    ASSERT_EQ(ai_respawn_table(), nullptr);
    g_wr32(mtr::AI_OBJECTS, 0x710000);
    g_wr32(mtr::AI_OBJECTS + 4, 0x710400);
    // The second draw, 70, takes only its low six bits off this health: 70 & 63 is 6, so 194
    // remains.
    g_wr32(car_ai_at(1) + 1420, 200);
    g_wr16(car_ai_at(1) + car_type_at(false), 48);
    respawn(1, 1);
    ASSERT_NE(ai_respawn_table(), nullptr);
    // The viewer number differs in each cell, so comparing it alone shows that rows and variants
    // landed in the right places.
    for (int r = 0; r < mtr::ROWS; r++)
        for (int v = 0; v < mtr::VARIANTS; v++)
            EXPECT_EQ((*ai_respawn_table())[r][v].viewer, viewer_of(r, v));
    // Event type 3 is row 2; with only two computer cars, records 2 and 3 still get their nodes.
    expect_row(2, 1, "first");
    for (uint32_t k = 0; k < 3; k++)
        EXPECT_EQ(int32_t(g_rd32(mtr::WORDS + 4 * k)), word_of(2, 1, int(k)));
    EXPECT_EQ(int32_t(g_rd32(mtr::VIEWER)), viewer_of(2, 1));
    EXPECT_EQ(g_rd32(car_ai_at(1) + 1420), 200u - (70 & 63));
    EXPECT_EQ(g_rd8(car_ai_at(1) + 2110), 100);
    EXPECT_EQ(g_rd32(0x710408), 1u);
    EXPECT_EQ(g_rd32(mtr::TARGETS), 3u);
    EXPECT_EQ(g_rd32(mtr::TARGETS + 12), 1u);
    // The order matters as much as the calls: each car draws its health right after its start, the
    // variant is drawn before the event type is asked, and placing comes last, when the nodes are
    // already written. Only the two counted cars are placed.
    const std::vector<std::string> want = {
        call_line("freeze"), call_line("debris"), call_line("nodes"),
        call_line("ai_start", {car_ai_at(0), 0, 1}), call_line("rand"),
        call_line("ai_start", {car_ai_at(1), 48, 1}), call_line("rand"),
        call_line("rand"), call_line("event"), call_line("rand"),
        call_line("place", {car_ai_at(0)}), call_line("place", {car_ai_at(1)})};
    EXPECT_EQ(log.lines, want);
}

TEST_F(Respawn, VariantsComeRoundInTurnAndTheFifthCallEndsTheRound)
{
    load(start_image());
    // The draw is 1 every time. A variant already used passes the turn to the next one, and after
    // 3 it wraps to 0.
    const int want[4] = {1, 2, 3, 0};
    for (int v : want) {
        // A nonzero value is planted so that the clearing can be seen.
        g_wr32(mtr::VIEWER, 77);
        respawn(1, 0); // an even toss keeps the words and clears the viewer choice
        expect_row(2, v, "turn");
        EXPECT_EQ(g_rd32(mtr::VIEWER), 0u);
        EXPECT_EQ(g_rd8(mtr::VARIANTS_USED + uint32_t(v)), 1);
    }
    // The fifth call ends the round and leaves the demo, placing nobody.
    log.lines.clear();
    g_wr8(mtr::DEMO, 1);
    // Called directly, without queued draws, because ending the round asks for none.
    EXPECT_EQ(call(RESPAWN), 0u);
    EXPECT_EQ(log.lines, std::vector<std::string>{call_line("schedule", {1, 0})});
    EXPECT_EQ(g_rd32(mtr::COUNTER), 0u);
    EXPECT_EQ(g_rd8(mtr::DEMO), 0);
    // All four used: the draw itself.
    respawn(2, 0);
    expect_row(2, 2, "all used");
    // Outside rows 1..8 nothing is placed from the table.
    event_type = 0x109;
    // The planted 0x1234 is 4660, far above the largest link number, 733, so any store from the
    // table would show. The event type 0x109 is out of range both as a whole and by its low byte,
    // 9.
    g_wr16(car_ai_at(0) + 1324, 0x1234);
    respawn(0, 1);
    EXPECT_EQ(g_rd16(car_ai_at(0) + 1324), 0x1234);
}

TEST_F(Respawn, BrokenStartSetsStopTheProgram)
{
    const struct {
        const char* why;
        case_writer change;
        const char* message;
    } cases[] = {
        {"a missing field",
         [](start_code& c, int r, int v) {
             if (r != 4 || v != 2)
                 return false;
             // Only one field is written before the end, and the message gives CODE_END because
             // the gap is noticed when the path arrives there.
             c.mov_ebx(1).store_bx(car_ai_at(0) + 1324);
             c.rel32(0xe8, gf::crt_rand).raw({0xa8, 0x01}).je(mtr::CODE_END).rel32(0xe9, mtr::CODE_END);
             return true;
         },
         "incomplete case at 0x0045c740"},
        {"an unexpected call",
         [](start_code& c, int r, int) {
             if (r != 1)
                 return false;
             // Row 1 starts at case 4, and 0x45c900 + 4 * 0xa0 is the 0x45cb80 in the message.
             c.rel32(0xe8, 0x401000);
             return true;
         },
         "unexpected call at 0x0045cb80"},
        {"a je elsewhere",
         [](start_code& c, int r, int v) {
             if (r != 0 || v != 0)
                 return false;
             // The call takes 5 bytes and the test 2, which puts the je at 0x45c907.
             c.rel32(0xe8, gf::crt_rand).raw({0xa8, 0x01}).je(mtr::CODE);
             return true;
         },
         "je elsewhere at 0x0045c907"},
        {"too many steps",
         [](start_code& c, int, int) {
             // A short jump to itself: the path never ends, so only the step limit can stop it.
             c.raw({0xeb, 0xfe});
             return true;
         },
         "too many steps at 0x0045c900"},
        {"a store elsewhere",
         [](start_code& c, int, int) {
             // Cars 0 to 3 have places in a start set, so car 4 is the first one beyond them.
             c.mov_ebx(1).store_bx(car_ai_at(4) + 1324);
             return true;
         },
         "unexpected store at 0x0045c905"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        load(start_image(c.change));
        // The call runs in a child process, so its exit leaves this process and its missing table
        // as they were for the next case. The expected text is matched as a regular expression.
        EXPECT_EXIT(call(RESPAWN), testing::ExitedWithCode(1),
                    std::string(DAMAGED_IMAGE) + "kx5: ai_cars_respawn start sets: " + c.message +
                        "\n.*kx5: stop: ai_cars_respawn: no start set table 0x0045c56c");
    }
}

TEST_F(Respawn, HeadersBeyondTheImageStopWithoutReading)
{
    const struct {
        // Offsets follow the PE format, with the PE header at 0x80. A header at 0xf09 (3849) plus
        // 248 bytes of signature, file header and optional header ends at 4097, one past the 4096
        // allowed. In the third case 0x60 sections of 40 bytes take 3840, and from 376 on they end
        // at 4216.
        uint32_t at, value, size;
    } cases[] = {{0x3c, 0xf09, 4},         // the PE header's end past the first page
                 {0x80 + 20, 0xff00, 2},   // an optional header reaching past it
                 {0x80 + 6, 0x60, 2},      // a section table reaching past it
                 {0x80 + 24 + 224 + 16, 0x0d000000, 4}}; // a section's raw data past the image
    for (const auto& c : cases) {
        load(start_image());
        // Patches the image already loaded into guest memory; for a size of 2, the low half of the
        // value is written.
        g_write(GUEST_IMAGE_BASE + c.at, &c.value, c.size);
        EXPECT_EXIT(call(RESPAWN), testing::ExitedWithCode(1),
                    std::string(DAMAGED_IMAGE) + "kx5: stop: ai_cars_respawn: no start set table 0x0045c56c")
            << c.at;
    }
}

TEST(RespawnTable, LoaderMessagesNameTheInstruction)
{
    // A bare image whose only section is the code; each case is the code's first bytes.
    const struct {
        std::vector<uint8_t> code;
        const char* message;
    } cases[] = {
        {{0x31, 0xc3}, "xor of two registers at 0x0045c6a0"},
        {{0x89, 0xd8}, "unknown register at 0x0045c6a0"},
        {{0x39, 0xc8, 0x90}, "cmp not followed by ja at 0x0045c6a2"},
        {{0x89, 0x3d, 0, 0, 0, 0}, "store of an unknown register at 0x0045c6a0"},
        {{0x2e, 0xff, 0x24, 0xbd, 0, 0, 0x4e, 0}, "jump table index at 0x0045c6a0"},
        {{0x2e, 0xff, 0x24, 0x85, 0, 0, 0x80, 0}, "jump table outside the image at 0x0045c6a0"},
        {{0x66, 0xb8, 1, 0}, "unknown instruction at 0x0045c6a0"},
        {{0xa8, 0x01}, "unknown instruction at 0x0045c6a0"},
        {{0xe9, 0x00, 0x10, 0, 0}, "outside the image at 0x0045d6a5"},
        // and eax, 7 takes 9 down to 1, a table index within bounds; not with the prefix.
        {{0xb8, 9, 0, 0, 0, 0x25, 7, 0, 0, 0, 0x2e, 0xff, 0x24, 0x85, 0, 0, 0x80, 0},
         "jump table outside the image at 0x0045c6aa"},
        {{0x66, 0x25, 7, 0, 0, 0}, "unknown instruction at 0x0045c6a0"},
    };
    for (const auto& c : cases) {
        mkgame::pe_builder pe;
        // The section ends at 0x45d000, so the jump to 0x45d6a5 among the cases leaves the image.
        pe.section(".text", 0x45c000, 0x1000);
        pe.poke(mtr::CODE, c.code);
        std::vector<uint8_t> file = pe.build();
        respawn_table t;
        char msg[mtr::MESSAGE] = {};
        EXPECT_EQ(respawn_table_load(&t, file.data(), file.size(), msg, sizeof msg), -1);
        EXPECT_STREQ(msg, c.message);
    }
    // Only the first two bytes look right, and the file is too short to hold the PE header's
    // offset at 0x3c. No instruction has been reached, so the message gives address 0.
    const uint8_t junk[8] = {'M', 'Z'};
    respawn_table t;
    char msg[mtr::MESSAGE] = {};
    EXPECT_EQ(respawn_table_load(&t, junk, sizeof junk, msg, sizeof msg), -1);
    EXPECT_STREQ(msg, "not a PE image at 0x00000000");
}

} // namespace
} // namespace car_sounds_test
