/*
 * Calls the car damage routine at its guest address on car records written into guest memory, then
 * checks the record fields it changed and the calls it made. The fixture loads the game image,
 * puts logging doubles at the called functions and sets up five running cars; a test adjusts
 * fields or the doubles' answers before it hits a car. Victims are passed by id and attackers by
 * body slot, two numberings that the fixture derives from one car reference. The random generator
 * is the real one under a fixed seed, so a test can count how many numbers a hit drew.
 */
#include "game/combat/car_damage.h"
#include "host/gamelib/core_rt.h"
#include "host/gamelib/kx5math.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/calls.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

void rt_bind_gameplay2();

namespace car_damage_test {
namespace
{

// The fields of the human and the computer car records that car damage
// touches, at the human or the computer offset.
struct combat_car_layout {
    uint32_t type;    // 16-bit car-type id
    uint32_t control; // control bytes
    uint32_t link;    // 32-bit guest address of the attached record
    uint32_t stats;   // car stats block
    uint32_t motion;  // motion block
    uint32_t weapon;  // weapon block
};

// Byte offsets from the start of a record. Offsets inside a block are added to these, so a human
// car's health lies at 312 + 160 = 472 and a computer car's at 1260 + 160 = 1420.
constexpr combat_car_layout COMBAT_HUMAN{144, 154, 200, 312, 1732, 2120};
constexpr combat_car_layout COMBAT_AI{48, 104, 148, 1260, 1800, 2100};

// Record sizes serve as array strides. Eight human records from 0x5030a8 end at 0x507568, below
// the computer cars at 0x50760c.
constexpr uint32_t HUMAN_CAR_SIZE = 2200;
constexpr uint32_t AI_CAR_SIZE = 2176;
// AI record byte: the car's target is within 12320 (the driver frame sets it
// every frame). A car out of range takes no damage and is not heard; the
// wreck sequence sets it so that its own blow-apart damage lands.
constexpr uint32_t AI_IN_RANGE = 50;
constexpr uint16_t BOSS_CAR_TYPE = 240;

// Control bytes.
constexpr uint32_t CTL_DOWN = 0, CTL_FROZEN = 13, CTL_SHIELD = 14, CTL_NO_SPIN = 21, CTL_BURNING = 26,
                   CTL_EVENT6_EXEMPT = 31;

// Car stats block.
constexpr uint32_t ST_CHOICE = 4, ST_STATE = 5, ST_KILLER = 7, ST_LAST_ATTACKER = 8, ST_FREEZE = 26, ST_HALVES = 60,
                   ST_WEIGHT = 122, ST_MOOD = 140, ST_HEALTH = 160, ST_MORTAL = 164;
constexpr uint8_t STATE_BURNING = 3, STATE_BLOWN = 4;

// Offset inside the motion block; the position is three 32-bit words from here.
constexpr uint32_t MOTION_POSITION = 32;
constexpr uint32_t FLAME_LIFE = 12;   // 16-bit word of the flame sprite

// Scene object.
constexpr uint32_t OBJ_VISIBLE = 8, OBJ_POSITION = 232, OBJ_MODEL = 348;

constexpr uint32_t CAR_DAMAGE = 0x4210e4;
// The scene objects sit in scratch memory, indexed by body slot. The stride must stay above the
// last object field used, the model word at 348, or neighbouring cars would share fields.
constexpr uint32_t HUMANS = 0x5030a8, AIS = 0x50760c, OBJECTS = 0x600000, OBJECT_STRIDE = 0x200;
// Small scratch blocks 0x100 apart; a test fills the words it needs before the hit. DIRECTION also
// serves as a non-zero argument, since 0 means that a hit has no direction.
constexpr uint32_t DIRECTION = 0x610000, FLAME = 0x610100, LINK = 0x610200, TARGET = 0x610300;
// These model addresses are distinct marks: the fixture writes nothing at them, and the number in
// a logged debris call tells which source the model came from.
constexpr uint32_t CAR_MODEL = 0x620000, TARGET_MODEL = 0x630000, OWN_MODEL = 0x640000;
// draws() seeds again with the same value, so a hit whose draws are counted must also have started
// from this seed.
constexpr uint32_t SEED = 12345;
constexpr int NO_ATTACKER = -1;

// A car of the test: humans are body slots 0..7 and ids 1..8, computer cars
// slots 8.. and ids 50...
struct car_ref {
    bool human;
    int index;
};
// HUMAN2 is the car that the nearest-player double names by default, so its position turns up in
// blast calls on other cars.
constexpr car_ref HUMAN0{true, 0}, HUMAN1{true, 1}, HUMAN2{true, 2}, AI0{false, 0}, AI1{false, 1};

std::string hex(uint32_t v)
{
    char s[16];
    // Lower case without a prefix, which is the form of the expected log lines. Negative numbers
    // appear as 32-bit words: -3 is fffffffd.
    snprintf(s, sizeof s, "%x", v);
    return s;
}

std::string hex3(uint32_t a, uint32_t b, uint32_t c) { return "{" + hex(a) + "," + hex(b) + "," + hex(c) + "}"; }

// A line as the call log writes it.
std::string call(const std::string& name, std::initializer_list<std::string> args = {})
{
    std::string line = name + "(";
    // The line ends in an opening bracket only until the first argument is added, so commas fall
    // between arguments: f with 1 and 2 gives f(1,2), and no arguments give f().
    for (const std::string& a : args)
        line += (line.back() == '(' ? "" : ",") + a;
    return line + ")";
}

// Car damage through its binding, on synthetic car records, with recording
// doubles at the game functions it calls and the game's own rand.
struct CarDamage : kit::guest_process {
    kit::call_log log;
    std::map<std::string, uint32_t> answers; // results of the doubles that only answer
    // When not 0, this address is returned for any human car asked for, in place of its usual
    // record.
    uint32_t human_record_override = 0;

    CarDamage()
    {
        // The image goes in before the tick words and car fields below are set, so it cannot
        // overwrite them.
        write_data(mkgame::game_image());
        bind({rt_bind_gameplay2});
        rt_bind(0x4899c2, b_crt_rand, "crt_rand");
        // Seeding here gives each test the same sequence from its first hit, which draws() relies
        // on.
        kx5_srand(SEED);
        // Guest address and log name of each double. The names must match those compared in
        // answer() and in the expected lines, as both go by the text.
        const std::pair<uint32_t, const char*> doubles[] = {
            {0x45b028, "carsys_from_slot"},     {0x45b178, "carsys_find_by_id"},   {0x45afbc, "carsys_human_get"},
            {0x45b080, "carsys_ai_get"},        {0x45ae24, "carsys_human_object"}, {0x45ae2c, "ai_car_object"},
            {0x421800, "carsys_knock_back"},    {0x450c08, "fx_freeze_burst"},     {0x4512f8, "fx_freeze_glow"},
            {0x45bb50, "flag_502f94_get"},      {0x453b10, "lightFlickerStart"},
            {0x4516bc, "fx_impact_debris"},     {0x45c348, "is_singleplayer"},     {0x4632b0, "net_is_multiplayer"},
            {0x453c38, "carBodyObjectHide"},    {0x45bab8, "cars_alive_count"},    {0x436040, "hud_msg_post"},
            {0x474508, "game_get_event_type"},  {0x45c338, "carsys_game_mode"},    {0x45acb8, "ai_nearest_player"},
            {0x45a8bc, "carsys_boss_defeated"}, {0x44df04, "targetObjectField"},   {0x44df10, "targetObject"},
            {0x48a738, "debrisBurstAt"},        {0x450aa0, "fx_explosion48"},      {0x45109c, "fx_smoke"},
            {0x453f70, "carObjectGet"},         {0x48a488, "debrisBreakModel"},    {0x47068c, "objRegistryChoiceState"},
            {0x451058, "fx_smoke_small"}};
        for (auto [address, name] : doubles)
            log.stand_in(address, name);
        // If a function is already bound at this address it keeps running and is merely logged;
        // otherwise a double takes its place. The expected lines are the same either way.
        if (rt_fn(0x421920)) // the cars are spinning already, so the real one changes nothing
            log.watch(0x421920, "car_spin_hit");
        else
            log.stand_in(0x421920, "car_spin_hit");
        // Defaults that a test may replace before its hit. A name with no entry here answers 0, so
        // the flags and the network and event queries start out as 0.
        answers = {{"cars_alive_count", 3},
                   {"carsys_game_mode", 1},
                   {"ai_nearest_player", 2},
                   {"carObjectGet", CAR_MODEL},
                   {"targetObjectField", TARGET_MODEL},
                   {"targetObject", TARGET}};
        // Results come from this fixture's member function, so a change to answers or
        // human_record_override takes effect at the next call.
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) { return answer(name, w); };
        // One tick per frame leaves the flicker durations undivided; the flicker cases set other
        // tick counts.
        g_wr16(GAME_TICKS60, 1);
        g_wr32(GAME_FPS, 60);
        for (car_ref c : {HUMAN0, HUMAN1, HUMAN2, AI0, AI1})
            car(c, 100);
    }

    static const combat_car_layout& at(car_ref c) { return c.human ? COMBAT_HUMAN : COMBAT_AI; }
    static uint32_t record(car_ref c)
    {
        return c.human ? HUMANS + HUMAN_CAR_SIZE * c.index : AIS + AI_CAR_SIZE * c.index;
    }
    // Computer cars follow the eight human slots: AI1 is slot 9, so its object lies at 0x600000 +
    // 9 * 0x200 = 0x601200.
    static uint32_t object(car_ref c) { return OBJECTS + OBJECT_STRIDE * uint32_t(c.human ? c.index : 8 + c.index); }
    // Ids are not slots: HUMAN0 has id 1 and slot 0, AI1 has id 51 and slot 9. Passing one for the
    // other would hit or credit a different car.
    static int32_t id(car_ref c) { return c.human ? c.index + 1 : c.index + 50; }
    static int slot(car_ref c) { return c.human ? c.index : 8 + c.index; }
    static uint32_t stats(car_ref c) { return record(c) + at(c).stats; }
    static uint32_t ctl(car_ref c, uint32_t n) { return record(c) + at(c).control + n; }
    static uint32_t position(car_ref c) { return record(c) + at(c).motion + MOTION_POSITION; }

    // A running car that takes damage, of car type 16.
    void car(car_ref c, int32_t health, uint16_t type = 16)
    {
        g_wr16(record(c) + at(c).type, type);
        g_wr32(stats(c) + ST_HEALTH, uint32_t(health));
        g_wr32(stats(c) + ST_MORTAL, 1);
        // A known starting value: the health cases expect this word to fall by the health lost.
        g_wr16(stats(c) + ST_MOOD, 50);
        // As a signed byte this is -3, and the wreck tests expect it as fffffffd in the
        // objRegistryChoiceState call.
        g_wr8(stats(c) + ST_CHOICE, 0xfd);
        if (!c.human)
            g_wr8(record(c) + AI_IN_RANGE, 1);
        g_wr8(ctl(c, 11), 1);
        // Each car gets its own numbers, slot 2 having 2000, 2001 and 2002, so a logged position
        // shows whose it is.
        for (uint32_t i = 0; i < 3; i++)
            g_wr32(position(c) + 4 * i, 1000 * uint32_t(slot(c)) + i);
        // Starts at 1 so that a test can see the hit clear it.
        g_wr32(object(c) + OBJ_VISIBLE, 1);
        g_wr32(object(c) + OBJ_MODEL, OWN_MODEL);
    }
    // Read as signed, because a killing hit leaves health below 0: 5 less 10 is stored as -5.
    int32_t health(car_ref c) const { return int32_t(g_rd32(stats(c) + ST_HEALTH)); }

    void hit(car_ref victim, int32_t amount, uint32_t direction, int32_t kind, int attacker)
    {
        // The victim goes in as an id but the attacker as a body slot, and -1 for no attacker
        // becomes ffffffff. The direction is a guest address, with 0 for none.
        const uint32_t w[5] = {uint32_t(id(victim)), uint32_t(amount), direction, uint32_t(kind), uint32_t(attacker)};
        // Clearing first means the expected lines cover this hit alone, even when a test hits
        // twice.
        log.lines.clear();
        rt_call(CAR_DAMAGE, w, 5);
    }

    // The game's rand as drawn since the seed.
    static int draws()
    {
        // Takes one more number, restarts the sequence and looks for that number in it; its index
        // is the count of earlier draws. With no draws it is the first number, so the result is 0.
        // The draw made here counts too if draws() is called again, and -1 means that 64 numbers
        // held no match.
        const int next = kx5_rand();
        kx5_srand(SEED);
        for (int k = 0; k < 64; k++)
            if (kx5_rand() == next)
                return k;
        return -1;
    }

    uint32_t answer(const std::string& name, const std::vector<uint32_t>& w)
    {
        // The log has already added the line of the current call, so the branches below can
        // rewrite it in place. Nothing may be added to the log while this reference is in use.
        std::string& line = log.lines.back();
        const auto car_at = [](int32_t s) { return car_ref{s < 8, s < 8 ? s : s - 8}; };
        if (name == "carsys_from_slot") {
            line = call(name, {hex(w[0])}); // its flag's frame left out
            const car_ref c = car_at(int32_t(w[0]));
            // The caller passes an address for the human flag, and it is filled in here as well as
            // the record being returned.
            g_wr8(w[1], c.human);
            return record(c);
        }
        if (name == "carsys_find_by_id") {
            line = call(name, {hex(w[0])});
            const int32_t id = int32_t(w[0]);
            // Ids outside 1..8 and 50..58 name no car. The two output words are then left
            // untouched and 0 is returned.
            if (id < 1 || (id > 8 && id < 50) || id > 58)
                return 0;
            g_wr8(w[1], id <= 8);
            g_wr32(w[2], uint32_t(id <= 8 ? id - 1 : id - 50));
            return 1;
        }
        // The override comes first, so a test can place a human record at an address outside the
        // normal array.
        if (name == "carsys_human_get")
            return human_record_override ? human_record_override : record({true, int(w[0])});
        if (name == "carsys_ai_get")
            return record({false, int(w[0])});
        if (name == "carsys_human_object")
            return object({true, int(w[0])});
        if (name == "ai_car_object")
            return object({false, int(w[0])});
        // Buffers in frames are shown by their contents.
        const auto i16 = [](uint32_t a) { return uint32_t(uint16_t(g_rd16(a))); };
        // The third argument is the address of three colour bytes. Logging the bytes keeps the
        // expected line free of a frame address.
        if (name == "lightFlickerStart")
            line = call(name, {hex(w[0]), hex(w[1]), hex3(g_rd8(w[2]), g_rd8(w[2] + 1), g_rd8(w[2] + 2)), hex(w[3])});
        // The position is read as three 32-bit words but the direction as three 16-bit ones, so a
        // component of fffff000 is logged as f000.
        if (name == "debrisBreakModel")
            line = call(name, {hex(w[0]), hex(w[1]), hex3(g_rd32(w[2]), g_rd32(w[2] + 4), g_rd32(w[2] + 8)),
                               hex3(i16(w[3]), i16(w[3] + 2), i16(w[3] + 4)), hex(w[4]), hex(w[5])});
        if (name == "debrisBurstAt")
            line = call(name, {hex(w[0]), hex(w[1]), hex3(i16(w[2]), i16(w[2] + 2), i16(w[2] + 4)),
                               hex3(i16(w[3]), i16(w[3] + 2), i16(w[3] + 4)),
                               hex3(g_rd32(w[4]), g_rd32(w[4] + 4), g_rd32(w[4] + 8)), hex(w[5]), hex(w[6]), hex(w[7]),
                               hex(w[8])});
        // Reached by the doubles that need no work of their own; a name without an entry answers
        // 0.
        const auto it = answers.find(name);
        return it == answers.end() ? 0 : it->second;
    }

    // The calls every hit on a running car begins with.
    static std::vector<std::string> opening(car_ref victim, int attacker)
    {
        std::vector<std::string> v;
        // The attacker is looked up before the victim, and -1 skips that lookup. Slot 0 is a real
        // attacker and gets the call.
        if (attacker >= 0)
            v.push_back(call("carsys_from_slot", {hex(uint32_t(attacker))}));
        v.push_back(call("carsys_find_by_id", {hex(uint32_t(id(victim)))}));
        v.push_back(call(victim.human ? "carsys_human_get" : "carsys_ai_get", {hex(uint32_t(victim.index))}));
        v.push_back(call(victim.human ? "carsys_human_object" : "ai_car_object", {hex(uint32_t(victim.index))}));
        return v;
    }
};

// Joins two lists of expected calls in order, usually the opening of a hit and the calls that
// follow it. The left list is taken by value, so the caller's copy stays as it was.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A missing argument word reads as 0: attacker slot 0, no direction, kind 0, amount 0.
// The car record fields that the combat modules reach, by the record's kind,
// pinned whole.
TEST(CombatCarLayout, TheRecordFieldsWhole)
{
    const std::pair<int64_t, int64_t> fields[] = {
        {COMBAT_HUMAN.type, 144}, {COMBAT_HUMAN.control, 154}, {COMBAT_HUMAN.link, 200}, {COMBAT_HUMAN.stats, 312},
        {COMBAT_HUMAN.motion, 1732}, {COMBAT_HUMAN.weapon, 2120}, {COMBAT_AI.type, 48}, {COMBAT_AI.control, 104},
        {COMBAT_AI.link, 148}, {COMBAT_AI.stats, 1260}, {COMBAT_AI.motion, 1800}, {COMBAT_AI.weapon, 2100},
        {HUMAN_CAR_SIZE, 2200}, {AI_CAR_SIZE, 2176}, {AI_IN_RANGE, 50}, {BOSS_CAR_TYPE, 240},
        {CTL_DOWN, 0}, {CTL_FROZEN, 13}, {CTL_SHIELD, 14}, {CTL_NO_SPIN, 21}, {CTL_BURNING, 26},
        {CTL_EVENT6_EXEMPT, 31}, {ST_CHOICE, 4}, {ST_STATE, 5}, {ST_KILLER, 7}, {ST_LAST_ATTACKER, 8},
        {ST_FREEZE, 26}, {ST_HALVES, 60}, {ST_WEIGHT, 122}, {ST_MOOD, 140}, {ST_HEALTH, 160}, {ST_MORTAL, 164},
        {STATE_BURNING, 3}, {STATE_BLOWN, 4}, {MOTION_POSITION, 32}, {FLAME_LIFE, 12}, {OBJ_VISIBLE, 8},
        {OBJ_POSITION, 232}, {OBJ_MODEL, 348},
    };
    // On a mismatch the message gives the position in the table, counted from 0.
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// Passes the victim's id alone, so it calls the routine directly instead of through hit(), which
// passes all five words. Attacker 0 shows in the log as a lookup of slot 0, which -1 would not
// cause.
TEST_F(CarDamage, MissingArgumentWordsReadAsZero)
{
    const uint32_t victim = uint32_t(id(HUMAN1));
    rt_call(CAR_DAMAGE, &victim, 1);
    EXPECT_EQ(log.lines,
              (opening(HUMAN1, 0) +
               std::vector<std::string>{call("flag_502f94_get"),
                                        call("lightFlickerStart", {hex(object(HUMAN1)), "6", "{ff,ff,ff}", "0"})}));
    EXPECT_EQ(health(HUMAN1), 100);
}

TEST_F(CarDamage, AnObjectOfNoCarIsIgnored)
{
    // Id 9 falls between the human ids 1..8 and the computer ids from 50, so the lookup answers 0
    // and no record or object may be fetched.
    const uint32_t w[5] = {9, 50, 0, 1, uint32_t(NO_ATTACKER)};
    rt_call(CAR_DAMAGE, w, 5);
    EXPECT_EQ(log.lines, std::vector<std::string>{call("carsys_find_by_id", {"9"})});
}

// The duration and colour are texts in the log's hex form, so a duration of "10" means 16.
struct flicker_case {
    int32_t amount, kind;
    uint16_t ticks;
    const char* duration;
    const char* colour;
};

class Flicker : public CarDamage, public testing::WithParamInterface<flicker_case>
{
};

// Faster frames than the tick read 0 ticks: the flicker lasts as at one tick.
TEST_P(Flicker, LastsByTheAmountOverTheTicks)
{
    const flicker_case& c = GetParam();
    g_wr16(GAME_TICKS60, c.ticks);
    hit(HUMAN0, c.amount, 0, c.kind, NO_ATTACKER);
    // Picks the flicker lines out of the log; the comparison then also fails if a hit starts more
    // than one.
    const auto lines = log.starting("lightFlickerStart");
    EXPECT_EQ(lines, std::vector<std::string>{call(
                         "lightFlickerStart", {hex(object(HUMAN0)), c.duration, c.colour, hex(uint32_t(c.amount))})});
}

// In these cases amounts up to 2 start from 6 and amounts of 3 or more from 16, divided by the
// ticks: 16 / 2 = 8 and 6 / 3 = 2. Kind 0 flickers white and the other kinds red. A negative
// amount counts as a small one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Flicker,
    testing::Values(flicker_case{1, 0, 1, "6", "{ff,ff,ff}"}, flicker_case{2, 0, 2, "3", "{ff,ff,ff}"},
                    flicker_case{3, 1, 1, "10", "{ff,0,0}"}, flicker_case{3, 5, 2, "8", "{ff,0,0}"},
                    flicker_case{1, 0, 0, "6", "{ff,ff,ff}"}, flicker_case{9, 2, 0, "10", "{ff,0,0}"},
                    flicker_case{-4, 0, 3, "2", "{ff,ff,ff}"}));

struct knock_case {
    int32_t amount, kind;
    uint32_t direction;
    int16_t weight;          // the victim's
    int16_t attacker_weight; // a human attacker's
    int force;               // -1: no knock-back
};

class KnockBack : public CarDamage, public testing::WithParamInterface<knock_case>
{
};

TEST_P(KnockBack, OnlyHardHitsOfKindOneWithADirection)
{
    const knock_case& c = GetParam();
    g_wr16(stats(HUMAN0) + ST_WEIGHT, uint16_t(c.weight));
    g_wr16(stats(HUMAN1) + ST_WEIGHT, uint16_t(c.attacker_weight));
    hit(HUMAN0, c.amount, c.direction, c.kind, slot(HUMAN1));
    std::vector<std::string> expected;
    // A force of -1 leaves the list empty, so the case then demands that no knock-back call is
    // made.
    if (c.force >= 0)
        expected.push_back(
            call("carsys_knock_back", {hex(record(HUMAN0)), "1", hex(DIRECTION), hex(uint32_t(c.force))}));
    EXPECT_EQ(log.starting("carsys_knock_back"), expected);
}

// The forces fit 10 * amount + 35, so 11 gives 145. An attacker weight of 100 doubles 6 to 12,
// which passes the limit that 10 misses and gives 155. A victim weight of 50 brings 145 down to
// 73. The last three cases each fail one condition: amount, kind or direction.
INSTANTIATE_TEST_SUITE_P(Cases, KnockBack,
                         testing::Values(knock_case{11, 1, DIRECTION, 0, 0, 145},
                                         knock_case{11, 1, DIRECTION, 50, 0, 73},
                                         knock_case{6, 1, DIRECTION, 0, 100, 155},
                                         knock_case{10, 1, DIRECTION, 0, 0, -1}, knock_case{11, 2, DIRECTION, 0, 0, -1},
                                         knock_case{11, 1, 0, 0, 0, -1}));

// What a case sets up besides the hit.
enum : unsigned {
    HALVES = 1,       // the victim's stats +60
    SHIELD = 2,       // control byte [14]
    UNDAMAGEABLE = 4, // a computer car's damageable byte 0
    IMMORTAL = 8,     // stats +164 = 0
    WATCHED = 16,     // is_singleplayer answers 1: game mode 0
    NETWORK = 32,     // net_is_multiplayer answers 1
    F94 = 64,         // flag_502f94_get answers 1
};

// The attacker is a body slot, and its weight is used only if that slot belongs to a human car.
// The set field is a sum of the flags above.
struct health_case {
    const char* what;
    car_ref victim;
    int attacker;
    int16_t attacker_weight;
    unsigned set;
    int32_t amount, kind, before, after;
};

class Health : public CarDamage, public testing::WithParamInterface<health_case>
{
};

TEST_P(Health, IsTakenByTheRules)
{
    const health_case& c = GetParam();
    // Replaces the fixture's health of 100, so a case can start near 0 or at it.
    g_wr32(stats(c.victim) + ST_HEALTH, uint32_t(c.before));
    // Slots 0..7 are the human cars; a weight given for a computer attacker or for none is not
    // written.
    if (c.attacker >= 0 && c.attacker < 8)
        g_wr16(stats({true, c.attacker}) + ST_WEIGHT, uint16_t(c.attacker_weight));
    g_wr16(stats(c.victim) + ST_HALVES, (c.set & HALVES) != 0);
    g_wr8(ctl(c.victim, CTL_SHIELD), (c.set & SHIELD) != 0);
    if (c.set & UNDAMAGEABLE)
        g_wr8(record(c.victim) + AI_IN_RANGE, 0);
    // The flag is the reverse of the field: IMMORTAL writes 0 and its absence writes 1.
    g_wr32(stats(c.victim) + ST_MORTAL, (c.set & IMMORTAL) == 0);
    answers["is_singleplayer"] = (c.set & WATCHED) != 0;
    answers["net_is_multiplayer"] = (c.set & NETWORK) != 0;
    answers["flag_502f94_get"] = (c.set & F94) != 0;
    hit(c.victim, c.amount, 0, c.kind, c.attacker);
    EXPECT_EQ(health(c.victim), c.after) << c.what;
    // Destruction is judged by the health afterwards, so a car that starts at 0 and loses nothing
    // still counts and must have its body hidden exactly once.
    const bool destroyed = c.after <= 0;
    EXPECT_EQ(log.starting("carBodyObjectHide").size(), destroyed ? 1u : 0u) << c.what;
    // A computer car's mood falls by the health it lost: 100 to 92 takes 50 to 42. Hits without an
    // attacker and watched rounds are left out of this check.
    if (!c.victim.human && c.attacker >= 0 && !(c.set & WATCHED)) {
        EXPECT_EQ(int16_t(g_rd16(stats(c.victim) + ST_MOOD)), 50 - (c.before - c.after)) << c.what;
    }
}

// Body slots, not indexes: slot 9 is AI1 and slot 1 is HUMAN1.
constexpr int AI_SLOT1 = 9, HUMAN_SLOT1 = 1;
// The four cases that start at 3 health differ from the first of them in one input each, the
// network answer, the amount or the kind, so a failure points to one condition of the last-chance
// rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, Health,
    testing::Values(
        health_case{"computer against computer: 8 becomes 2", AI0, AI_SLOT1, 0, 0, 8, 2, 100, 98},
        health_case{"and halved as well: 8, 4, 1", AI0, AI_SLOT1, 0, HALVES, 8, 2, 100, 99},
        health_case{"a human attacker at 100 doubles", HUMAN0, HUMAN_SLOT1, 100, 0, 10, 2, 100, 80},
        health_case{"a human attacker is not quartered", AI0, HUMAN_SLOT1, 0, 0, 8, 2, 100, 92},
        health_case{"a computer car without attacker loses nothing", AI0, NO_ATTACKER, 0, 0, 40, 2, 100, 100},
        health_case{"a human car other than the first loses nothing", HUMAN1, AI_SLOT1, 0, 0, 40, 2, 100, 100},
        health_case{"the first human car loses without attacker", HUMAN0, NO_ATTACKER, 0, 0, 10, 2, 100, 90},
        health_case{"a watched round takes nothing", HUMAN0, AI_SLOT1, 0, WATCHED, 10, 2, 100, 100},
        health_case{"a car that is not mortal keeps its health", HUMAN0, AI_SLOT1, 0, IMMORTAL, 10, 2, 100, 100},
        health_case{"a shielded car takes nothing", HUMAN0, AI_SLOT1, 0, SHIELD, 10, 2, 100, 100},
        health_case{"a computer car that is not damageable", AI0, HUMAN_SLOT1, 0, UNDAMAGEABLE, 10, 2, 100, 100},
        health_case{"the flag at 0x502f94 spares all but the boss", HUMAN0, AI_SLOT1, 0, F94, 10, 2, 100, 100},
        health_case{"last chance: kind 0 of 4 outside a network game", HUMAN0, AI_SLOT1, 0, 0, 4, 0, 3, 3},
        health_case{"the same in a network game destroys", HUMAN0, AI_SLOT1, 0, NETWORK, 4, 0, 3, -1},
        health_case{"kind 0 of 5 destroys", HUMAN0, AI_SLOT1, 0, 0, 5, 0, 3, -2},
        health_case{"kind 1 of 4 destroys", HUMAN0, AI_SLOT1, 0, 0, 4, 1, 3, -1},
        health_case{"a watched round still destroys a car at 0", HUMAN0, AI_SLOT1, 0, WATCHED, 10, 2, 0, 0}));

struct spin_case {
    int32_t amount;
    bool no_spin;
    int draws;
    int spins; // -1: as the seed's first draw decides for 8
};

class RandomSpin : public CarDamage, public testing::WithParamInterface<spin_case>
{
};

TEST_P(RandomSpin, DrawsOnceAboveSeven)
{
    const spin_case& c = GetParam();
    g_wr8(ctl(HUMAN0, CTL_NO_SPIN), c.no_spin);
    // Works out from the real generator what the first draw will be, then seeds again so that the
    // hit receives that same number.
    kx5_srand(SEED);
    const bool low_bits_zero = (kx5_rand() & 7) == 0;
    kx5_srand(SEED);
    hit(HUMAN0, c.amount, 0, 2, NO_ATTACKER);
    EXPECT_EQ(draws(), c.draws);
    // An amount of 8 spins the car only if the low three bits of the draw are 0, while 15 is
    // expected to spin it here. For 40 with the no-spin byte set, the draw is still made but no
    // spin follows.
    const size_t spins = c.spins >= 0 ? size_t(c.spins) : low_bits_zero;
    // The list holds the same line as many times as spins are expected, so 0 gives an empty list.
    EXPECT_EQ(log.starting("car_spin_hit"),
              std::vector<std::string>(spins, call("car_spin_hit", {hex(record(HUMAN0)), "1", "4", "0"})));
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomSpin,
                         testing::Values(spin_case{7, false, 0, 0}, spin_case{8, false, 1, -1},
                                         spin_case{15, false, 1, 1}, spin_case{40, true, 1, 0}));

struct freeze_case {
    bool frozen, down;
    int16_t before;
    int32_t amount;
    int16_t after;
};

class Freeze : public CarDamage, public testing::WithParamInterface<freeze_case>
{
};

TEST_P(Freeze, AHitShortensIt)
{
    const freeze_case& c = GetParam();
    g_wr8(ctl(HUMAN0, CTL_FROZEN), c.frozen);
    g_wr8(ctl(HUMAN0, CTL_DOWN), c.down);
    // Keeps the random spin out of these cases, since an amount of 10 is large enough to draw for
    // one.
    g_wr8(ctl(HUMAN0, CTL_NO_SPIN), 1);
    g_wr16(stats(HUMAN0) + ST_FREEZE, uint16_t(c.before));
    hit(HUMAN0, c.amount, 0, 2, NO_ATTACKER);
    EXPECT_EQ(int16_t(g_rd16(stats(HUMAN0) + ST_FREEZE)), c.after);
}

// Each point of damage takes off 6: 100 - 10 * 6 = 40. With 30 left the result stops at 0 instead
// of going to -30. A car that is not frozen, or is down, keeps its value.
INSTANTIATE_TEST_SUITE_P(Cases, Freeze,
                         testing::Values(freeze_case{true, false, 100, 10, 40}, freeze_case{true, false, 30, 10, 0},
                                         freeze_case{false, false, 100, 10, 100},
                                         freeze_case{true, true, 100, 10, 100}));

// The first hit on a shielded burning car puts the fire out; later hits do nothing.
TEST_F(CarDamage, AShieldPutsOutTheFire)
{
    g_wr8(ctl(HUMAN0, CTL_SHIELD), 1);
    g_wr8(ctl(HUMAN0, CTL_BURNING), 1);
    // The word at 68 in the weapon block holds the flame sprite's address, through which the hit
    // must set the life word to 0.
    g_wr32(record(HUMAN0) + COMBAT_HUMAN.weapon + 68, FLAME);
    g_wr16(FLAME + FLAME_LIFE, 55);
    hit(HUMAN0, 30, 0, 2, AI_SLOT1);
    EXPECT_EQ(log.lines, (opening(HUMAN0, AI_SLOT1) +
                          std::vector<std::string>{call("fx_freeze_burst", {hex(position(HUMAN0)), "0"}),
                                                   call("fx_freeze_glow", {hex(position(HUMAN0)), "0"})}));
    EXPECT_EQ(g_rd8(ctl(HUMAN0, CTL_BURNING)), 0);
    EXPECT_EQ(g_rd16(FLAME + FLAME_LIFE), 0);
    // The burning byte is now 0, so the same hit leaves only the opening lookups, without the two
    // freeze effects.
    hit(HUMAN0, 30, 0, 2, AI_SLOT1);
    EXPECT_EQ(log.lines, opening(HUMAN0, AI_SLOT1));
    EXPECT_EQ(health(HUMAN0), 100);
}

TEST_F(CarDamage, AShieldedComputerCarBurnsOutWithoutEffects)
{
    // No flame is linked here. Unlike the human car, the computer car is expected to log no freeze
    // effects, yet its burning byte must still be cleared.
    g_wr8(ctl(AI0, CTL_SHIELD), 1);
    g_wr8(ctl(AI0, CTL_BURNING), 1);
    hit(AI0, 30, 0, 2, AI_SLOT1);
    EXPECT_EQ(log.lines, opening(AI0, AI_SLOT1));
    EXPECT_EQ(g_rd8(ctl(AI0, CTL_BURNING)), 0);
}

// A hard hit of a non-zero kind blows the car apart at the nearest human car.
TEST_F(CarDamage, AKillingHitBlowsTheCarApart)
{
    car(HUMAN0, 5);
    // Blocks the random spin so that the whole log is fixed; the number is still drawn, which is
    // why draws() gives 1 below.
    g_wr8(ctl(HUMAN0, CTL_NO_SPIN), 1);
    // The car points at an attached record. The kill is expected to clear both this pointer and
    // the word at 8 in that record.
    g_wr32(record(HUMAN0) + COMBAT_HUMAN.link, LINK);
    g_wr32(LINK + 8, 0x77);
    g_wr32(DIRECTION, 0x100);
    g_wr32(DIRECTION + 4, 0x200);
    // A negative component shows the narrowing to 16 bits: it must reach the debris call as f000.
    g_wr32(DIRECTION + 8, 0xfffff000);
    hit(HUMAN0, 10, DIRECTION, 2, AI_SLOT1);
    const std::string at = hex(object(HUMAN0) + OBJ_POSITION);
    // The hide call carries car type 16 as 10 in hex. The nearest-player double answers 2, so the
    // debris position is HUMAN2's 2000, 2001 and 2002, not the victim's own.
    EXPECT_EQ(log.lines,
              (opening(HUMAN0, AI_SLOT1) +
               std::vector<std::string>{
                   call("flag_502f94_get"), call("lightFlickerStart", {hex(object(HUMAN0)), "10", "{ff,0,0}", "a"}),
                   call("fx_impact_debris", {"8", at}), call("is_singleplayer"), call("carBodyObjectHide", {"10", "0"}),
                   call("cars_alive_count"), call("hud_msg_post", {"3", "0"}), call("game_get_event_type"),
                   call("carsys_game_mode"), call("ai_nearest_player", {at, "ffffffff"}),
                   call("carsys_human_get", {"2"}), call("carObjectGet", {"10"}),
                   call("debrisBreakModel", {hex(object(HUMAN0)), hex(CAR_MODEL), hex3(2000, 2001, 2002),
                                             hex3(0x100, 0x200, 0xf000), "a", "c8"})}));
    EXPECT_EQ(draws(), 1);
    EXPECT_EQ(health(HUMAN0), -5);
    EXPECT_EQ(g_rd8(stats(HUMAN0) + ST_STATE), STATE_BLOWN);
    EXPECT_EQ(g_rd8(stats(HUMAN0) + ST_KILLER), AI_SLOT1);
    EXPECT_EQ(g_rd8(stats(HUMAN0) + ST_LAST_ATTACKER), AI_SLOT1);
    EXPECT_EQ(g_rd32(object(HUMAN0) + OBJ_VISIBLE), 0u);
    EXPECT_EQ(g_rd32(record(HUMAN0) + COMBAT_HUMAN.link), 0u);
    EXPECT_EQ(g_rd32(LINK + 8), 0u);
}

// A plain hit leaves a burning wreck; a second killing hit on the car that is
// down posts nothing and credits nobody.
TEST_F(CarDamage, APlainKillLeavesABurningWreck)
{
    car(AI1, 3, 32);
    // This stops the random spin only. The one car_spin_hit expected below belongs to the wreck,
    // and its second argument is 0 for a computer car.
    g_wr8(ctl(AI1, CTL_NO_SPIN), 1);
    answers["net_is_multiplayer"] = 1;
    hit(AI1, 12, 0, 0, HUMAN_SLOT1);
    EXPECT_EQ(log.lines,
              (opening(AI1, HUMAN_SLOT1) +
               std::vector<std::string>{
                   call("flag_502f94_get"), call("lightFlickerStart", {hex(object(AI1)), "10", "{ff,ff,ff}", "c"}),
                   call("fx_impact_debris", {"8", hex(object(AI1) + OBJ_POSITION)}), call("is_singleplayer"),
                   call("net_is_multiplayer"), call("carBodyObjectHide", {"20", "0"}), call("cars_alive_count"),
                   call("hud_msg_post", {"3", "0"}), call("game_get_event_type"),
                   call("car_spin_hit", {hex(record(AI1)), "0", "4", "0"}),
                   call("objRegistryChoiceState", {"20", "3", "fffffffd"}),
                   call("fx_smoke_small", {hex(position(AI1)), "0"})}));
    // A human attacker of weight 0 neither doubles nor quarters the hit, so 3 - 12 = -9.
    EXPECT_EQ(health(AI1), -9);
    EXPECT_EQ(g_rd8(stats(AI1) + ST_STATE), STATE_BURNING);
    EXPECT_EQ(g_rd8(stats(AI1) + ST_KILLER), HUMAN_SLOT1);

    // The test marks the car as down itself, then lets slot 2 hit it. Killer and last attacker
    // must stay at slot 1.
    g_wr8(ctl(AI1, CTL_DOWN), 1);
    hit(AI1, 12, 0, 0, 2);
    EXPECT_TRUE(log.starting("hud_msg_post").empty());
    EXPECT_TRUE(log.starting("car_spin_hit").empty());
    EXPECT_EQ(g_rd8(stats(AI1) + ST_KILLER), HUMAN_SLOT1);
    EXPECT_EQ(g_rd8(stats(AI1) + ST_LAST_ATTACKER), HUMAN_SLOT1);
}

// The car in object slot 0 is a killer like any other: only -1 credits nobody.
TEST_F(CarDamage, AKillByObjectSlot0NamesIt)
{
    for (int attacker : {0, NO_ATTACKER}) {
        // The first pass leaves the health below 0, so the car is set up again before the second
        // kill.
        car(AI1, 3, 32);
        g_wr8(ctl(AI1, CTL_DOWN), 0);
        // A value that neither pass would write: finding 7 afterwards shows that the hit with no
        // attacker left the byte alone.
        g_wr8(stats(AI1) + ST_KILLER, 7);
        hit(AI1, 12, 0, 0, attacker);
        EXPECT_EQ(g_rd8(stats(AI1) + ST_KILLER), attacker == 0 ? 0 : 7) << attacker;
    }
}

// While the word at 0x502f94 is set only the boss car (type 240) flickers and takes the rest of a hit.
TEST_F(CarDamage, WithTheBossFlagOnlyTheBossTakesTheRestOfAHit)
{
    answers["flag_502f94_get"] = 1;
    for (uint16_t type : {uint16_t(240), uint16_t(32)}) {
        log.lines.clear();
        car(AI1, 100, type);
        hit(AI1, 5, 0, 0, NO_ATTACKER);
        EXPECT_EQ(log.starting("lightFlickerStart").size(), type == 240 ? 1u : 0u) << type;
    }
}

TEST_F(CarDamage, AnExemptCarInEventSixIsLeftAsItIs)
{
    // With 1 health the hit of 6 kills, and 6 is too small to draw for a random spin, so a
    // car_spin_hit in the log could come only from the wreck handling.
    car(HUMAN0, 1);
    g_wr8(ctl(HUMAN0, CTL_EVENT6_EXEMPT), 1);
    answers["game_get_event_type"] = 6;
    hit(HUMAN0, 6, 0, 2, NO_ATTACKER);
    EXPECT_TRUE(log.starting("debrisBreakModel").empty());
    EXPECT_TRUE(log.starting("car_spin_hit").empty());
    EXPECT_EQ(g_rd8(stats(HUMAN0) + ST_STATE), 0);
}

struct boss_case {
    uint32_t defeated;
    uint32_t mode;
    // The lines may contain the keys REC, POS and AT, which the test body replaces with the boss's
    // record, position and object position addresses.
    std::vector<std::string> tail; // the calls after the nearest human car's record
    uint8_t state;
};

class Boss : public CarDamage, public testing::WithParamInterface<boss_case>
{
};

// The boss car bursts whatever the hit, unless the game mode leaves it burning.
TEST_P(Boss, AlwaysTakesTheBlast)
{
    const boss_case& c = GetParam();
    // Starts at 0 health because a computer car hit without an attacker loses none; the hit must
    // still find it destroyed.
    car(AI0, 0, BOSS_CAR_TYPE);
    // Set to 1 so that the check at the end can tell whether the target object was hidden.
    g_wr32(TARGET + OBJ_VISIBLE, 1);
    g_wr32(DIRECTION, 0x100);
    answers["carsys_boss_defeated"] = c.defeated;
    answers["carsys_game_mode"] = c.mode;
    hit(AI0, 2, DIRECTION, 0, NO_ATTACKER);
    const std::string at = hex(object(AI0) + OBJ_POSITION);
    std::vector<std::string> expected =
        opening(AI0, NO_ATTACKER) +
        std::vector<std::string>{call("flag_502f94_get"),
                                 call("lightFlickerStart", {hex(object(AI0)), "6", "{ff,ff,ff}", "2"}),
                                 call("fx_impact_debris", {"3", at}),
                                 call("is_singleplayer"),
                                 call("net_is_multiplayer"),
                                 call("carBodyObjectHide", {"f0", "0"}),
                                 call("cars_alive_count"),
                                 call("hud_msg_post", {"3", "0"}),
                                 call("game_get_event_type"),
                                 call("carsys_game_mode")};
    // Modes up to 4 go on to the blast and look up the nearest human car; mode 5 goes straight to
    // the wreck calls in its tail.
    if (c.mode <= 4)
        expected = expected + std::vector<std::string>{call("ai_nearest_player", {at, "ffffffff"}),
                                                       call("carsys_human_get", {"2"})};
    // Works on a copy of each line, as the replacements change it.
    for (std::string line : c.tail) {
        // The search is case-sensitive and the inserted hex is in lower case, so a replacement
        // never creates a new key and the loop ends. "AT" does not match the "At" in
        // debrisBurstAt.
        for (auto [key, value] : {std::pair{std::string("REC"), hex(record(AI0))},
                                  std::pair{std::string("POS"), hex(position(AI0))}, std::pair{std::string("AT"), at}})
            for (size_t i; (i = line.find(key)) != std::string::npos;)
                line.replace(i, key.size(), value);
        expected.push_back(line);
    }
    EXPECT_EQ(log.lines, expected);
    EXPECT_EQ(g_rd8(stats(AI0) + ST_STATE), c.state);
    EXPECT_EQ(g_rd32(TARGET + OBJ_VISIBLE), c.defeated ? 0u : 1u);
    // The blast hides the boss's own object, while in mode 5 the burning wreck stays visible.
    EXPECT_EQ(g_rd32(object(AI0) + OBJ_VISIBLE), c.mode <= 4 ? 0u : 1u);
}

// A defeated boss bursts with the target's model 630000 and a count argument of a; otherwise its
// own model 640000 is used with 1e. Mode 2 has the explosion and smoke but no burst. All four
// cases end in the burning state, even after a blast.
INSTANTIATE_TEST_SUITE_P(
    Cases, Boss,
    testing::Values(
        boss_case{1,
                  1,
                  {"carsys_boss_defeated(REC)", "targetObjectField()", "targetObject()", "carsys_game_mode()",
                   "debrisBurstAt(630000,POS,{0,0,fff},{0,0,0},{0,0,0},0,a,64,0)", "fx_explosion48(AT,0)",
                   "fx_smoke(AT,0)"},
                  STATE_BURNING},
        boss_case{0,
                  1,
                  {"carsys_boss_defeated(REC)", "carsys_game_mode()",
                   "debrisBurstAt(640000,POS,{0,0,fff},{0,0,0},{0,0,0},0,1e,64,0)", "fx_explosion48(AT,0)",
                   "fx_smoke(AT,0)"},
                  STATE_BURNING},
        boss_case{0,
                  2,
                  {"carsys_boss_defeated(REC)", "carsys_game_mode()", "fx_explosion48(AT,0)", "fx_smoke(AT,0)"},
                  STATE_BURNING},
        boss_case{0,
                  5,
                  {"car_spin_hit(REC,0,4,0)", "objRegistryChoiceState(f0,3,fffffffd)", "fx_smoke_small(POS,0)"},
                  STATE_BURNING}));

// A car record that runs past the end of guest memory is reached as every
// guest address is, masked to the block: the damage call goes on and returns.
TEST_F(CarDamage, ARecordPastTheEndOfGuestMemoryIsReachedMasked)
{
    // Only 100 bytes remain from here to the end of guest memory, so even the type field at 144
    // lies past it.
    human_record_override = GUEST_SIZE - 100;
    const uint32_t w[5] = {1, 10, 0, 2, uint32_t(NO_ATTACKER)};
    // The call runs in a child process that exits with 9 only if the call returns. A crash would
    // end the child with another status and fail this test without stopping the rest.
    EXPECT_EXIT(
        {
            rt_call(CAR_DAMAGE, w, 5);
            std::exit(9);
        },
        testing::ExitedWithCode(9), "");
}

} // namespace
} // namespace car_damage_test
