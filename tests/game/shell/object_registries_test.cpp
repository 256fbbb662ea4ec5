/*
 * Checks how the shell's registries in guest memory are filled, stepped and cleared, and how a car
 * choice record is copied from a template. Most tests build a small model with dpc_builder, place
 * it at its link base, call the guest functions by address and read the registry words back;
 * stepping is checked through the call log instead. A registry slot holds the guest address of a
 * model node, and 0 means nothing is filed. The car template has to be set before a choice is
 * built, because the build copies from whichever template was set last.
 */
#include "game/shell/object_registries.h"

#include "host/runtime/guest_mem.h"
#include "mkgame/model.h"
#include "kit/shell.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace object_registries_test {
namespace {

using kit::call_line;

// Guest addresses of the functions under test, each called through the fixture's call().
constexpr uint32_t SET_STEP = 0x470320, CHOICE_REGISTER = 0x470650, CHOICE_STATE = 0x47068c,
                   SCENE_CHOICE_ADD = 0x4706c4, PICKUP_ADD = 0x470770, RESET = 0x4707f8, SET_TEMPLATE = 0x470938,
                   CHOICE_BUILD = 0x470964;
// One past the template word, the last of the block, so loops up to it cover the template as well.
constexpr uint32_t BLOCK_END = REG_CAR_TEMPLATE + 4;
// Model nodes' fields and the car choice record's, as the tests write and read them.
constexpr uint32_t NODE_ID = 2, NODE_WORD = 4, SEQ_COUNT = 11, SEQ_CHILDREN = 32, CC_SIZE = 264, CC_SEQ_A = 32,
                   CC_SEQ_B = 148, CC_LINK_A = 20, CC_LINK_B = 28, CC_MODEL_LINK = 32;
constexpr uint32_t MODEL = 0x200000, SCENE_OBJECT = 0x9f0000;

// Shared helpers for building nodes and for marking the registry block before a call.
struct ObjRegistry : kit::shell_round {
    // Every slot of the block holds a word naming itself, so a stepped slot shows in the log.
    void mark_block()
    {
        // The slot at 0x621634, for example, gets 0x1621634. The marks are all different and none
        // is 0, so they show both which slot was used and whether it was cleared.
        for (uint32_t a = REG_CHOICE; a < BLOCK_END; a += 4)
            g_wr32(a, 0x1000000 + a);
    }
    // The model's nodes in guest memory at its link base.
    void place(const mkgame::dpc_builder& b) { g_write(b.link, b.bytes.data(), b.bytes.size()); }
    // An animation node of `steps` steps with its id and slot word.
    static uint32_t switch_node(mkgame::dpc_builder& b, uint16_t id, uint16_t word, uint8_t steps)
    {
        const uint32_t n = b.record(NODE_ANIM, 16);
        b.u16(n + NODE_ID, id);
        b.u16(n + NODE_WORD, word);
        b.u8(n + ANIM_STEPS, steps);
        // 0xee is no step of these short nodes, so a step that was reset to 0 can be told from one
        // that was left alone.
        b.u8(n + ANIM_STEP, 0xee);
        return n;
    }
};

// The registry block's tables, the model nodes' fields and the car choice
// record, pinned whole.
TEST(ObjRegistryLayout, TheBlockNodesAndCarChoiceRecordWhole)
{
    const car_choice_record r = car_choice_at(0);
    const car_template_object t{0x1000};
    // Each pair is the value from the header and the number it must have. The tables have to agree
    // with each other too: the car choice records start at 0x621640, and 16 of 264 bytes end at
    // 0x6226c0, the template word.
    const std::pair<int64_t, int64_t> fields[] = {
        {REG_CHOICE, 0x62119c}, {REG_SCENE_CHOICE, 0x6211dc}, {REG_KIND6, 0x62129c}, {REG_KIND7, 0x6212dc},
        {REG_2324, 0x62131c}, {REG_2325, 0x621320}, {REG_ACTORS, 0x621324}, {REG_689, 0x621340}, {REG_3103, 0x621344},
        {REG_684, 0x621348}, {REG_691, 0x62135c}, {REG_686, 0x621370}, {REG_669, 0x621384}, {REG_PICKUPS, 0x621388},
        {REG_TARGETS, 0x621450}, {REG_SPARE, 0x621518}, {REG_4000, 0x6215e0}, {REG_4005, 0x6215f4},
        {REG_3003, 0x621608}, {REG_3004, 0x62161c}, {REG_3005, 0x621620}, {REG_3101, 0x621624}, {REG_3200, 0x621628},
        {REG_SPARE_A, 0x62162c}, {REG_SPARE_B, 0x621630}, {REG_12, 0x621634}, {REG_TARGET_COUNT, 0x621638},
        {REG_SPARE_C, 0x62163c}, {REG_CAR_CHOICE, 0x621640}, {REG_CAR_TEMPLATE, 0x6226c0},
        {REG_SCENE_ROWS, 16}, {REG_LIST, 50},
        {choice_slots.address(), 0x62119c}, {std::size(choice_slots), 16},
        {scene_choice_rows.address(), 0x6211dc}, {std::size(scene_choice_rows), 48},
        {pickup_slots.address(), 0x621388}, {spare_slots.address(), 0x621518}, {std::size(spare_slots), 50},
        {spare_a.address(), 0x62162c}, {spare_b.address(), 0x621630}, {spare_c.address(), 0x62163c},
        {car_template.address(), 0x6226c0},
        {ANIM_STEPS, 6}, {ANIM_STEP, 7}, {NODE_GROUP, 1},
        {NODE_SEQUENCE, 3}, {NODE_OFFSET, 4}, {NODE_ANIM, 9},
        {car_choice_record::size, 264}, {car_choice_at(5).address(), 0x621640 + 264 * 5},
        {r.head()[4].address(), 0x621640 + 16}, {r.link_a().address(), 0x621640 + 20},
        {r.word_24().address(), 0x621640 + 24}, {r.link_b().address(), 0x621640 + 28},
        {r.copy_a().address(), 0x621640 + 32}, {r.copy_b().address(), 0x621640 + 148},
        {t.head()[4].address(), 0x1000 + 16}, {t.group_a().address(), 0x1000 + 20},
        {t.word_24().address(), 0x1000 + 24}, {t.group_b().address(), 0x1000 + 28},
        {car_model_object{0x2000}.choice_record().address(), 0x2000 + 32}, {CC_SEQ_MAX, 21},
    };
    for (size_t i = 0; i < std::size(fields); i++)
        EXPECT_EQ(fields[i].first, fields[i].second) << i;
}

// Kinds with low digit 6 or 7 in hex take their slot from the kind itself: 22 is 0x16, slot 1 of
// REG_KIND6, and 231 is 0xe7, slot 14 of REG_KIND7, at +56. Their index is ignored, as it is for
// 12. The listed tables, such as 500 and 520 on REG_TARGETS, use the index.
TEST_F(ObjRegistry, SetStepStepsTheSlotOfTheKindAndIndex)
{
    const struct {
        int32_t kind, index;
        uint32_t slot; // 0: nothing is stepped
    } cases[] = {
        {12, 9, REG_12},           {22, 5, REG_KIND6 + 4},    {6, 0, REG_KIND6},       {231, 0, REG_KIND7 + 56},
        {511, 0, 0},               {515, 0, 0},               {500, 3, REG_TARGETS + 12}, {520, 49, REG_TARGETS + 196},
        {514, 6, REG_ACTORS + 24}, {517, 2, REG_ACTORS + 8},  {684, 4, REG_684 + 16},  {686, 1, REG_686 + 4},
        {691, 0, REG_691},         {3003, 2, REG_3003 + 8},   {4000, 3, REG_4000 + 12}, {4005, 4, REG_4005 + 16},
        {669, 40, REG_669},        {689, 0, REG_689},         {2324, 0, REG_2324},     {2325, 0, REG_2325},
        {3004, 0, REG_3004},       {3005, 0, REG_3005},       {3101, 0, REG_3101},     {3103, 0, REG_3103},
        {3200, 0, REG_3200},       {400, 0, 0},
        // Indexes outside their table, and kinds below 0 or whose slot lies past the 16.
        {514, 7, 0},               {684, 5, 0},               {500, 50, 0},            {500, -1, 0},
        {3003, -2, 0},             {390, 0, 0},               {-10, 0, 0},             {-4090, 0, 0},
    };
    // One marking serves all cases, since a step only passes the slot's word on and leaves the
    // block as it was.
    mark_block();
    for (const auto& k : cases) {
        log.lines.clear();
        call(SET_STEP, {uint32_t(k.kind), uint32_t(k.index), 2});
        // An empty list is the expectation for refused cases: no animSetStep call may appear, not
        // even one with a null node.
        const std::vector<std::string> want =
            k.slot ? std::vector<std::string>{call_line("animSetStep", {0x1000000 + k.slot, 2})}
                   : std::vector<std::string>{};
        EXPECT_EQ(log.lines, want) << k.kind << " " << k.index;
    }
}

TEST_F(ObjRegistry, ChoicesAreFiledFromASceneObjectsModelAndSetByState)
{
    mkgame::dpc_builder b(MODEL);
    const uint32_t node = switch_node(b, 0, 0, 3);
    const uint32_t root = b.group({node});
    place(b);
    const uint32_t x = MODEL + node;
    // Registration finds the model through the word at +348 of the scene object, so this must be
    // written before the first call.
    g_wr32(SCENE_OBJECT + 348, MODEL + root);

    call(CHOICE_REGISTER, {SCENE_OBJECT, 256});
    call(CHOICE_REGISTER, {SCENE_OBJECT, uint32_t(-16)});
    EXPECT_EQ(g_rd8(x + ANIM_STEP), 0xee) << "an id outside 0..255 files nothing";
    // The high digit of the id picks the slot: 0x35 goes to slot 3, at +12. Filing also puts the
    // node back to step 0.
    call(CHOICE_REGISTER, {SCENE_OBJECT, 0x35});
    EXPECT_EQ(g_rd32(REG_CHOICE + 12), x);
    EXPECT_EQ(g_rd8(x + ANIM_STEP), 0);

    // The rows build on each other, as the node keeps its step from one to the next. States 0 and
    // 1 give steps 0 and 1, while 2 and 3 give 1 and 2. Id 0x30 reaches the same node as 0x35,
    // since both lie in slot 3. The last two ids are outside 0..255 and change nothing.
    const struct {
        uint32_t id, state;
        uint8_t step; // the node's current step after
    } states[] = {
        {0x35, 2, 1}, {0x35, 3, 2}, {0x30, 0, 0}, {0x35, 1, 1},
        {0x35, 4, 1},            // not below the node's 3 steps
        {0x35, uint32_t(-1), 1}, // a negative state never changes the node
        {0x135, 0, 1}, {uint32_t(-0x20), 0, 1},
    };
    for (const auto& s : states) {
        call(CHOICE_STATE, {s.id, s.state});
        EXPECT_EQ(g_rd8(x + ANIM_STEP), s.step) << std::hex << s.id << " " << s.state;
    }
    // A model that is no group, or whose first child is no animation node, files nothing.
    g_wr32(REG_CHOICE + 12, 0);
    // The two refusals are tried apart: first the root has the wrong type over a good child, then
    // the root is a group again and its child is the wrong type.
    g_wr8(MODEL + root, 4);
    call(CHOICE_REGISTER, {SCENE_OBJECT, 0x35});
    g_wr8(MODEL + root, NODE_GROUP);
    g_wr8(x, 3);
    call(CHOICE_REGISTER, {SCENE_OBJECT, 0x35});
    EXPECT_EQ(g_rd32(REG_CHOICE + 12), 0u);
}

// Scene choices are filed by the node's own id and word, pickups by an index inside the node
// together with the kind passed in.
TEST_F(ObjRegistry, SceneChoicesAndPickupsAreFiledByTheirOwnWords)
{
    mkgame::dpc_builder b(MODEL);
    struct filed {
        uint32_t node, slot; // slot 0: filed nowhere
    };
    // The slot is three times the id's high digit, plus the word less 1. Id 255 with word 3 gives
    // 15 * 3 + 2 = 47, the last of 48, and 0x12 with word 1 gives slot 3. Words 0 and 4, id 256
    // and a node of another type are filed nowhere.
    std::vector<filed> scene = {
        {switch_node(b, 255, 3, 2), REG_SCENE_CHOICE + 4 * 47}, {switch_node(b, 0x12, 1, 2), REG_SCENE_CHOICE + 12},
        {switch_node(b, 0x12, 0, 2), 0}, {switch_node(b, 0x12, 4, 2), 0}, {switch_node(b, 256, 1, 2), 0},
        {b.record(1, 32), 0},
    };
    // A group keeps its pickup index at +22 and an offset node at +16. Index 49 is the last the
    // list holds, so 50 must be refused.
    const uint32_t group_pickup = b.record(NODE_GROUP, 32), offset_pickup = b.record(NODE_OFFSET, 32),
                   far_pickup = b.record(NODE_GROUP, 32), other_pickup = b.record(3, 32);
    b.u16(group_pickup + 22, 7);
    b.u16(offset_pickup + 16, 49);
    b.u16(far_pickup + 22, 50);
    place(b);
    for (const filed& f : scene)
        call(SCENE_CHOICE_ADD, {MODEL + f.node});
    // All nodes are filed before any slot is read, and every slot is compared, so a node filed in
    // a second place would show.
    for (uint32_t i = 0; i < 48; i++) {
        uint32_t want = 0;
        for (const filed& f : scene)
            if (f.slot == REG_SCENE_CHOICE + 4 * i)
                want = MODEL + f.node;
        EXPECT_EQ(g_rd32(REG_SCENE_CHOICE + 4 * i), want) << i;
    }
    // Kinds 401 to 430 are the accepted range; 400 and 431 lie just outside it.
    const struct {
        uint32_t node, kind, slot;
    } pickups[] = {
        {group_pickup, 401, REG_PICKUPS + 28}, {offset_pickup, 430, REG_PICKUPS + 196}, {group_pickup, 400, 0},
        {group_pickup, 431, 0}, {far_pickup, 410, 0}, {other_pickup, 410, 0},
    };
    for (const auto& p : pickups) {
        // Clears and checks one word more than the list has. That word is the first of
        // REG_TARGETS, where index 50 would land.
        g_fill(REG_PICKUPS, 0, 4 * REG_LIST + 4);
        call(PICKUP_ADD, {MODEL + p.node, p.kind});
        for (uint32_t i = 0; i <= REG_LIST; i++)
            EXPECT_EQ(g_rd32(REG_PICKUPS + 4 * i), REG_PICKUPS + 4 * i == p.slot ? MODEL + p.node : 0u)
                << p.kind << " slot " << i;
    }
}

TEST_F(ObjRegistry, TheResetClearsAllButTheKeptKinds)
{
    mark_block();
    call(RESET);
    for (uint32_t a = REG_CHOICE; a < BLOCK_END; a += 4) {
        // The words of 2324, 2325 and 669 and the whole of the car choice records survive a reset.
        // The template word does not, so a choice can be built again only after a new template is
        // set.
        const bool kept = a == REG_2324 || a == REG_2325 || a == REG_669 ||
                          (a >= REG_CAR_CHOICE && a < REG_CAR_TEMPLATE);
        EXPECT_EQ(g_rd32(a), kept ? 0x1000000 + a : 0u) << std::hex << a;
    }
}

struct car_choice_case {
    const char* what;
    uint8_t count_a, count_b; // children of the two sequences
    bool nested_b;            // the second sequence lies a group deeper
};

// Runs the copy test once per template shape, with sequences of differing length and depth.
struct CarChoice : ObjRegistry, testing::WithParamInterface<car_choice_case> {
    // A sequence node of n children, each child a distinct word.
    static uint32_t sequence(mkgame::dpc_builder& b, uint8_t n, uint32_t first_child)
    {
        const uint32_t s = b.record(NODE_SEQUENCE, SEQ_CHILDREN + 4 * n);
        // Gives the head's bytes recognisable values. The count goes in afterwards, because byte
        // 11 lies inside the filled range and would be overwritten.
        for (uint32_t i = 4; i < SEQ_CHILDREN; i++)
            b.u8(s + i, uint8_t(0x40 + i));
        b.u8(s + SEQ_COUNT, n);
        for (uint32_t i = 0; i < n; i++)
            b.u32(s + SEQ_CHILDREN + 4 * i, first_child + i);
        return s;
    }
};

TEST_P(CarChoice, TheRecordIsAPrivateCopyOfTheTemplate)
{
    const car_choice_case& k = GetParam();
    mkgame::dpc_builder b(MODEL);
    const uint32_t seq_a = sequence(b, k.count_a, 0xa000), seq_b = sequence(b, k.count_b, 0xb000);
    const uint32_t group_a = b.group({seq_a});
    // Builds the second sequence either straight under its group or one group further down; the
    // copy has to find it in both places.
    const uint32_t group_b = k.nested_b ? b.group({b.group({seq_b})}) : b.group({seq_b});
    const uint32_t t = b.record(9, 32);
    for (uint32_t i = 0; i < 20; i++)
        b.u8(t + i, uint8_t(0x10 + i));
    b.ptr(t + 20, group_a);
    b.u32(t + 24, 0x24242424);
    b.ptr(t + 28, group_b);
    place(b);
    // Kind 0x50 selects row 5 by its high digit. A row in the middle has neighbours on both sides
    // that can be checked for stray writes.
    const uint32_t model = 0x9f2000, row = 5, r = REG_CAR_CHOICE + CC_SIZE * row;
    g_fill(REG_CAR_CHOICE, 0xcc, CC_SIZE * 16);
    // The template must be set first: the build takes only a kind and a model, and reads its
    // source from the template word.
    call(SET_TEMPLATE, {MODEL + t});
    call(CHOICE_BUILD, {0x50, model});

    EXPECT_EQ(g_rd32(model + CC_MODEL_LINK), r);
    for (uint32_t i = 0; i < 20; i++)
        EXPECT_EQ(g_rd8(r + i), 0x10 + i);
    EXPECT_EQ(g_rd32(r + 24), 0x24242424u);
    const struct {
        uint32_t copy, link, source;
        uint8_t count, flag;
        uint32_t first_child;
    } copies[] = {{CC_SEQ_A, CC_LINK_A, seq_a, k.count_a, 1, 0xa000}, {CC_SEQ_B, CC_LINK_B, seq_b, k.count_b, 0, 0xb000}};
    for (const auto& s : copies) {
        // The copy holds at most CC_SEQ_MAX children, so source counts of 255 and 40 both become
        // 21, while 21 itself fits exactly.
        const uint32_t d = r + s.copy, n = std::min<uint32_t>(s.count, CC_SEQ_MAX);
        EXPECT_EQ(g_rd32(r + s.link), d);
        // Byte 5 is the count less 1 and wraps to 255 for a sequence without children.
        EXPECT_EQ(g_rd8(d + 5), uint8_t(n - 1));
        EXPECT_EQ(g_rd8(d + 19), s.flag);
        EXPECT_EQ(g_rd32(d + 28), r);
        EXPECT_EQ(g_rd8(d + SEQ_COUNT), n) << "the copy's count says what it holds";
        // Compares the head bytes that are carried over unchanged. Bytes 5, 11 and 19 are set by
        // the build, and the word at 28 is replaced by the link back to the record.
        for (uint32_t i = 4; i < 28; i++)
            if (i != 5 && i != 19 && i != SEQ_COUNT) {
                EXPECT_EQ(g_rd8(d + i), 0x40 + i) << i;
            }
        // The head's nine words come over whole, also for a sequence without children.
        EXPECT_EQ(g_rd32(d + 32), g_rd32(MODEL + s.source + 32));
        for (uint32_t i = 0; i < n; i++)
            EXPECT_EQ(g_rd32(d + SEQ_CHILDREN + 4 * i), s.first_child + i);
    }
    // The copies stay inside their record: the next row is untouched.
    EXPECT_EQ(g_rd32(r + CC_SIZE), 0xccccccccu);
    // The word just before the record is the end of row 4, which must be untouched as well.
    EXPECT_EQ(g_rd32(r - 4), 0xccccccccu);
}

// The shapes cover an empty sequence, one of exactly the greatest length found a group deeper, and
// two that exceed the limit.
INSTANTIATE_TEST_SUITE_P(CarTemplates, CarChoice,
                         testing::Values(car_choice_case{"three and none", 3, 0, false},
                                         car_choice_case{"second a group deeper", 2, 21, true},
                                         car_choice_case{"too many children", 255, 40, false}),
                         [](const auto& i) {
                             // A gtest parameter name may not contain spaces, so they become
                             // underscores.
                             std::string n = i.param.what;
                             for (char& ch : n)
                                 if (ch == ' ')
                                     ch = '_';
                             return n;
                         });

TEST_F(ObjRegistry, ACarChoiceNeedsAModelATemplateAndARowOfTheSixteen)
{
    mkgame::dpc_builder b(MODEL);
    const uint32_t t = b.record(9, 32);
    place(b);
    g_fill(REG_CAR_CHOICE, 0xcc, CC_SIZE * 16 + 4);
    const uint32_t model = 0x9f2000;
    // In turn: a kind above 255, a negative kind, no model, and no template. Each row spoils one
    // argument and leaves the others good, so each check is tried alone.
    const struct {
        uint32_t template_object, kind, model;
    } refused[] = {{MODEL + t, 256, model}, {MODEL + t, uint32_t(-16), model}, {MODEL + t, 0x10, 0}, {0, 0x10, model}};
    for (const auto& k : refused) {
        call(SET_TEMPLATE, {k.template_object});
        call(CHOICE_BUILD, {k.kind, k.model});
        EXPECT_EQ(g_rd32(model + CC_MODEL_LINK), 0u);
        // Stops before the template word, which SET_TEMPLATE rewrites in every case.
        for (uint32_t a = REG_CAR_CHOICE; a < REG_CAR_TEMPLATE; a += 4)
            ASSERT_EQ(g_rd32(a), 0xccccccccu) << std::hex << a;
    }
}

} // namespace
} // namespace object_registries_test
