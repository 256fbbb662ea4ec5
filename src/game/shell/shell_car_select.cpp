/*
 * Runs the screen where the player turns a carousel of 14 cars and takes one. The entry function
 * lays out items, a label, sounds and commands as records at fixed offsets of a guest-memory
 * frame, registers them with the shell's one Scene, and waits until the network session is ready.
 * The Scene then drives input and animation from the action table, and each finished run is judged
 * by its leave kind and selected item. Taking a car or leaving returns the next screen's address;
 * the picture button or a refused car resets the frame and runs the same Scene again.
 */
#include "game/shell/shell_car_select.h"

#include "game/shell/shell_flow.h"
#include "game/shell/shell_level.h"
#include "game/shell/shell_select_rows.h"
#include "game/shell/shell_session.h"

#include <iterator>

namespace {

constexpr uint32_t BACKGROUND = 0x4e2946, SCENE_FILES = 0x4e295b, FIRST_NAME = 0x4e295a, HELD_TEXT = 0x4e296b,
                   CAR_NAME_TEXT = 0x477b2c, RANDOM_CAR_TEXT = 0x477b64, CAR_VALIDATOR = 0x47770c;
constexpr uint32_t UNLOCK_CAR_12 = 0x9f6c1c, UNLOCK_CAR_13 = 0x9f6c1d;
constexpr uint32_t CARS = 14;
constexpr uint16_t RECTANGLE = 2636;

// The first column is an offset in the frame, and the command and action tables below name the
// same offsets, so a record can't be moved in one table alone. Records are packed: the button at
// 788 has its target word at +80 and so ends at 872, where the next button starts.
const sh_item_row layout1_items[] = {
    {608, CL_LABEL, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, false, {}},
    {704, CL_PLAYERS, 0, 1, 1, -1, {0, 0, 0}, {0, 0, 0}, false, {}},
    {788, CL_BUTTON, 9001, 1, 0, 4094, {-1120, 0, 1440}, {0, 0, 0}, true, {-110, 165, 110, 195}},
    {872, CL_BUTTON, 9002, 1, 0, 4094, {1120, 0, 1072}, {0, 0, 0}, true, {-110, 119, 110, 149}},
    {956, CL_AREA, 9007, 0, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, false, {}},
    {1036, CL_AREA, 9006, 1, 0, 4094, {-1600, 0, 816}, {0, 0, 0}, false, {}},
    {1196, CL_AREA, 9005, 1, 1, -1, {0, -880, -80}, {0, 0, 0}, false, {}},
    {1356, CL_AREA, 9004, 1, 1, -1, {256, -640, -240}, {0, 170, 2048}, true, {182, -165, 215, -90}},
    {1436, CL_AREA, 9004, 1, 1, -1, {-256, -640, -240}, {0, 170, 0}, true, {-215, -165, -182, -90}},
};
const sh_item_row hot_areas[] = {
    {1116, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {-300, -210, -170, -190}},
    {1276, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {-100, -210, 100, -190}},
    {1516, CL_AREA, 0, 0, 1, -1, {0, 0, 0}, {0, 0, 0}, true, {170, -210, 300, -190}},
};

constexpr uint32_t M = uint32_t(-1);
// Unsigned subtraction wraps, so neg(64) is 0xffffffc0, the two's complement word for -64.
constexpr uint32_t neg(uint32_t v) { return 0u - v; }
// Bit i of the last column: word i (from +12) is a frame record.
const sh_command_row layout2_commands[] = {
    {1596, CL_BUTTON_EVENTS, -1, -1, {SH_SCENE, 0, 0, 0}, 0},
    {2604, CL_SELECT_NEXT, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {2620, CL_SELECT_PREVIOUS, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
};
// Mask 7 is binary 111: row 2176 gets the frame address added to its first three words, while
// CAR_NAME_TEXT stays an absolute address. Row 2468 has mask 2, so RECTANGLE becomes a frame
// address and SH_SCENE is left alone. The slides add up: a car moves out by 5 × 64 = 320, is
// placed 320 away on the opposite side, and comes back to 0 by another 5 × 64.
const sh_command_row layout3_commands[] = {
    {1700, CL_TURN, 8, 8, {1436, 0, 512, 0}, 1},
    {1728, CL_MOVE, 5, 5, {1196, neg(64), 0, 0}, 1},
    {1756, CL_PLACE, -1, -1, {1196, 0, neg(640), neg(120)}, 1},
    {1784, CL_ORIENT, -1, -1, {1196, 2048, 0, 0}, 1},
    {1812, CL_MOVE, 7, 7, {788, 160, 0, 0}, 1},
    {1840, CL_TURN, 8, 8, {1356, 0, 512, 0}, 1},
    {1868, CL_CHOICE_STEP, -1, -1, {872, 0, M, 0}, 1},
    {1896, CL_MOVE, 10, 10, {1196, 0, 0, neg(320)}, 1},
    {1924, CL_LABEL_TEXT, 0, 0, {608, 1196, 608, RANDOM_CAR_TEXT}, 7},
    {1952, CL_CHOICE_STEP, -1, -1, {788, 0, 1, 0}, 1},
    {1980, CL_MOVE, 5, 5, {1196, 64, 0, 0}, 1},
    {2008, CL_CHOICE_STEP, -1, -1, {1196, 0, M, CAR_VALIDATOR}, 1},
    {2036, CL_PLACE, -1, -1, {1196, neg(320), neg(880), neg(80)}, 1},
    {2064, CL_CHOICE_STEP, -1, -1, {1196, 2, 0, CAR_VALIDATOR}, 1},
    {2092, CL_MOVE, 5, 5, {1196, neg(64), 0, 0}, 1},
    {2120, CL_MOVE, 7, 7, {872, neg(160), 0, 0}, 1},
    {2148, CL_MOVE, 5, 5, {1196, 64, 0, 0}, 1},
    {2176, CL_LABEL_TEXT, 0, 0, {608, 1196, 608, CAR_NAME_TEXT}, 7},
    {2204, CL_MOVE, 10, 10, {1196, 0, neg(32), 8}, 1},
    {2232, CL_PLACE, -1, -1, {1196, 320, neg(880), neg(80)}, 1},
    {2260, CL_CHOICE_STEP, -1, -1, {1196, 0, 1, CAR_VALIDATOR}, 1},
    {2288, CL_TURN, -1, -1, {1196, 20, 0, 0}, 1},
    {2316, CL_CHOICE_STEP, -1, -1, {872, 0, 1, 0}, 1},
    {2344, CL_CHOICE_STEP, -1, -1, {788, 0, M, 0}, 1},
    {2372, CL_COPY_CHOICE, 0, 0, {1036, 1196, 1036, 0}, 7},
    {2396, CL_SET_BYTE, 0, 0, {SH_SCENE, UNLOCK_CAR_13, 1, 0}, 0},
    {2420, CL_SET_BYTE, 0, 0, {SH_SCENE, UNLOCK_CAR_12, 1, 0}, 0},
    {2444, CL_COPY_CHOICE, 0, 0, {956, 1196, 956, 0}, 7},
    {2468, CL_REDRAW, 0, 0, {SH_SCENE, RECTANGLE, 0, 0}, 2},
    {2508, CL_LEAVE, 0, 0, {SH_SCENE, 2, 0, 0}, 0},
    {2528, CL_LEAVE, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {2548, CL_LEAVE, 0, 0, {SH_SCENE, 1, 0, 0}, 0},
    {2568, CL_REDRAW, 0, 0, {SH_SCENE, 0, 0, 0}, 0},
    {2588, CL_SHOW, -1, -1, {956, 0, 0, 0}, 1},
    {2652, CL_HIDE, -1, -1, {1036, 0, 0, 0}, 1},
};

constexpr uint16_t items[] = {788, 872};
// Registered apart from the two buttons that can become the Scene's selection. The arrows and hot
// areas in this list still take part in the actions, because the event 17 rows name them.
constexpr uint16_t decor[] = {1436, 1356, 1196, 1036, 956, 608, 704, 1116, 1276, 1516};

// Up and down move between the two buttons; the arrows and left and right
// turn the car; random, accept, the unlock counters, title and back.
const sh_action_row actions[] = {
    {7, 0, RUN, 1636},       {7, 0, RUN, 2620},       {7, 0, RUN, 2568},       {8, 0, RUN, 1636},
    {8, 0, RUN, 2604},       {8, 0, RUN, 2568},       {17, 1436, RUN, 1668},   {17, 1436, RUN, 1636},
    {17, 1436, REMOVE, 1596}, {17, 1436, ADD, 2568},  {17, 1436, REMOVE, 2288}, {17, 1436, ADD, 1700},
    {17, 1436, ADD, 1980},   {17, 1356, RUN, 1668},   {17, 1356, RUN, 1636},   {17, 1356, REMOVE, 1596},
    {17, 1356, ADD, 2568},   {17, 1356, REMOVE, 2288}, {17, 1356, ADD, 1840},  {17, 1356, ADD, 2092},
    {3, 0, RUN, 1668},       {3, 0, RUN, 2568},       {3, 0, REMOVE, 1596},    {3, 0, ADD, 2528},
    {14, 0, RUN, 1668},      {14, 0, RUN, 2568},      {14, 0, REMOVE, 1596},   {14, 0, ADD, 2528},
    {17, 1116, RUN, 1668},   {17, 1116, REMOVE, 1596}, {17, 1116, ADD, 2528},  {18, 0, RUN, 1668},
    {18, 0, RUN, 2420},      {19, 0, RUN, 1668},      {19, 0, RUN, 2396},      {15, 0, RUN, 1668},
    {15, 0, REMOVE, 1596},   {15, 0, ADD, 2548},      {17, 1276, RUN, 1668},   {17, 1276, REMOVE, 1596},
    {17, 1276, ADD, 2548},   {16, 0, RUN, 1668},      {16, 0, REMOVE, 1596},   {16, 0, ADD, 2508},
    {17, 1516, RUN, 1668},   {17, 1516, REMOVE, 1596}, {17, 1516, ADD, 2508},  {0, 0, ADD, 2468},
    {0, 0, ADD, 2568},       {0, 0, ADD, 1812},       {0, 0, ADD, 2120},       {0, 0, RUN, 2260},
    {0, 0, RUN, 2372},       {0, 0, RUN, 2444},       {2, 1812, RUN, 1636},    {2, 1812, RUN, 1952},
    {2, 1812, ADD, 2176},    {2, 1812, ADD, 2288},    {2, 1812, REMOVE, 2568}, {2, 1812, ADD, 1596},
    {7, 788, RUN, 2344},     {7, 788, RUN, 2316},     {8, 788, RUN, 2344},     {8, 788, RUN, 2316},
    {3, 788, RUN, 2652},     {3, 788, RUN, 2588},     {14, 788, RUN, 2652},    {14, 788, RUN, 2588},
    {7, 872, RUN, 1868},     {7, 872, RUN, 1952},     {8, 872, RUN, 1868},     {8, 872, RUN, 1952},
    {9, 0, RUN, 1636},       {9, 0, REMOVE, 1596},    {9, 0, ADD, 2568},       {9, 0, REMOVE, 2288},
    {9, 0, ADD, 1700},       {9, 0, ADD, 1980},       {2, 1980, RUN, 2008},    {2, 1980, RUN, 2372},
    {2, 1980, RUN, 2444},    {2, 1980, RUN, 2036},    {2, 1980, ADD, 2148},    {2, 2148, ADD, 2288},
    {2, 2148, REMOVE, 2568}, {2, 2148, ADD, 1596},    {10, 0, RUN, 1636},      {10, 0, REMOVE, 1596},
    {10, 0, ADD, 2568},      {10, 0, REMOVE, 2288},   {10, 0, ADD, 1840},      {10, 0, ADD, 2092},
    {2, 2092, RUN, 2260},    {2, 2092, RUN, 2372},    {2, 2092, RUN, 2444},    {2, 2092, RUN, 2232},
    {2, 2092, ADD, 1728},    {2, 1728, ADD, 2288},    {2, 1728, REMOVE, 2568}, {2, 1728, ADD, 1596},
    {11, 0, RUN, 1924},      {11, 0, RUN, 1636},      {11, 0, REMOVE, 1596},   {11, 0, ADD, 2568},
    {11, 0, REMOVE, 2288},   {11, 0, ADD, 1700},      {11, 0, ADD, 1840},      {11, 0, ADD, 1896},
    {2, 1896, RUN, 2064},    {2, 1896, RUN, 2372},    {2, 1896, RUN, 2444},    {2, 1896, RUN, 1756},
    {2, 1896, RUN, 1784},    {2, 1896, ADD, 2204},    {2, 2204, ADD, 2288},    {2, 2204, REMOVE, 2568},
    {2, 2204, ADD, 1596},    {2, 1596, ADD, 2548},
};
// Event 2 rows carry a command's offset in the item column, which chains one animation step to the
// next. For event 9, 1980 slides the car out; then 2008 steps the choice, 2372 and 2444 copy it,
// 2036 places the car on the other side and 2148 slides it in. The step must come before the
// copies, or they would take the previous car. Button events (1596) are removed when a change
// starts and added back by the last link, so a new chain has to end the same way.
static_assert(std::size(actions) == 118);

uint32_t next_screen(uint8_t type)
{
    switch (type) {
    case 1:
    case 2:
        return SCR_TOURNAMENT_START;
    case 3:
        return SCR_AI_SELECT;
    case 4:
        return SCR_WORLD_GLOBE;
    case 5:
    case 6:
    case 7:
        return SCR_NET_WAIT;
    default:
        return SCR_TITLE;
    }
}

// The way back is chosen apart from the way forward: type 2 goes on like type 1 but comes back to
// SCR_NETWORK like types 5 to 7. An unlisted type gives 0 here, while next_screen gives the title.
uint32_t back_screen(uint8_t type)
{
    switch (type) {
    case 1:
        return SCR_SINGLE_MENU;
    case 3:
    case 4:
        return SCR_LEVEL_SELECT;
    case 2:
    case 5:
    case 6:
    case 7:
        return SCR_NETWORK;
    default:
        return 0;
    }
}

void layout1(const ShellContext* c, uint32_t frame, uint32_t next)
{
    for (const sh_item_row& r : layout1_items)
        sh_put_item(c, frame, r);
    sh_put_label(c, frame + CS_LABEL, 6, FIRST_NAME, 320, 410);
    // The target depends on the game type, so it can't sit in the constant rows, and sh_put_item
    // does not write it.
    sh_wr32(c, frame + CS_ACCEPT + IT_TARGET, next);
}

void layout2(const ShellContext* c, uint32_t frame)
{
    for (const sh_item_row& r : hot_areas)
        sh_put_item(c, frame, r);
    for (const sh_command_row& r : layout2_commands)
        sh_put_command(c, frame, r);
}

void layout3(const ShellContext* c, uint32_t frame)
{
    // Both sound commands store this pointer itself, so they keep the bank that is current now
    // even if the global changes later.
    const uint32_t bank = sh_rd32(c, SH_SOUND_BANK_PTR);
    sh_put_sound(c, frame + 1636, 28, bank);
    sh_put_sound(c, frame + 1668, 29, bank);
    for (const sh_command_row& r : layout3_commands)
        sh_put_command(c, frame, r);
    // Written after layout2 has run, because sh_put_command fills 28 bytes: the write for row 2620
    // reaches 2647 and would zero three of these four words, which start at 2636.
    const int32_t rectangle[4] = {90, 5, 640, 475};
    for (uint32_t i = 0; i < 4; i++)
        sh_wr32(c, frame + RECTANGLE + 4 * i, uint32_t(rectangle[i]));
    // The image record sits at the very start of the frame, so the frame's address is also the
    // image's.
    sh_wr32(c, SH_SCENE + SC_IMAGE, frame);
}

// Each return of sh3_car_select goes through here, since the label's font colour slot has to be
// restored whichever screen comes next.
uint32_t leave(const ShellContext* c, uint32_t frame, uint32_t next)
{
    sh_label_teardown(c, frame + CS_LABEL, F_FONT_COLOUR_SET);
    return next;
}

uint32_t car_choice(const ShellContext* c, uint32_t frame)
{
    return sh_call(c, F_SCENE_CHOICE_GET, {frame + CS_CAR});
}

// Takes the chosen car; false when the network session refused it.
bool take_car(const ShellContext* c, uint32_t frame, uint8_t type)
{
    // Types 1 and 3 take the car without asking the session; for the others the join answer
    // decides.
    if (type != 1 && type != 3) {
        const uint32_t j = sh_call(c, F_NET_JOIN, {car_choice(c, frame)});
        // Any answer but SH_CAR_GRANTED returns false before the setup is written. A held car gets
        // a notice on screen first, while other refusals are silent.
        if (j == SH_CAR_HELD) {
            sh_call(c, F_GPU_FRAME_BEGIN);
            sh_call(c, F_FONT_PRINT_CENTRED, {2, 319, 299, HELD_TEXT});
            sh_call(c, F_PRESENT);
            sh_call(c, F_TIMER_WAIT, {1000000, 2000000});
        }
        if (j != SH_CAR_GRANTED)
            return false;
    }
    sh_wr8(c, SH_GAME_SETUP + GS_PLAYER_CARS, uint8_t(car_choice(c, frame)));
    sh_call(c, F_TIMER_WAIT, {500000, 500000});
    return true;
}

// The car's information picture, shown until a key or 30 seconds; the next
// run starts on the same car.
void show_picture(const ShellContext* c, uint32_t frame)
{
    // Stores the car before the chosen one, because the next run steps forward by 1 as it starts:
    // car 5 stores 4, and car 0 stores 13. Adding CARS - 1 keeps the unsigned sum from wrapping; 0
    // - 1 modulo 14 would give 3.
    sh_wr8(c, SH_CAR_BEFORE_FIRST, uint8_t((car_choice(c, frame) + CARS - 1) % CARS));
    sh_call(c, F_NOP_INFO);
    sh_call(c, F_BG_TIM_LOAD, {sh_rd32(c, SH_CAR_PICTURES + 4 * car_choice(c, frame))});
    sh_call(c, F_BG_TIM_DRAW);
    sh_call(c, F_PRESENT);
    sh_call(c, F_TIMER_WAIT, {0, 30000000});
    // The picture was drawn over the screen's background, so the background is loaded again with
    // the same call as at set-up.
    sh_call(c, F_SCENE_IMAGE_LOAD, {frame});
}

// The frame as the next run of the same Scene needs it.
void prepare_run(const ShellContext* c, uint32_t frame)
{
    // The start of a run slides the buttons by 7 × 160 = 1120 (rows 1812 and 2120), so they must
    // stand at x -1120 and 1120 again to stop at 0. Keep these numbers equal to rows 788 and 872
    // of layout1_items.
    const int32_t accept[3] = {-1120, 0, 1440}, info[3] = {1120, 0, 1072};
    for (uint32_t i = 0; i < 3; i++) {
        sh_wr32(c, frame + CS_ACCEPT + IT_POS + 4 * i, uint32_t(accept[i]));
        sh_wr32(c, frame + CS_INFO + IT_POS + 4 * i, uint32_t(info[i]));
    }
    // Once the slide-in ends, row 1952 adds 1 to the accept button's choice. Both choices
    // therefore go back to 0 here; a leftover 1 would become 2.
    sh_call(c, F_SCENE_CHOICE_SET, {frame + CS_ACCEPT, 0});
    sh_call(c, F_SCENE_CHOICE_SET, {frame + CS_INFO, 0});
    // Clears what the finished run left in the Scene, so that the next F_SCENE_RUN does not begin
    // with the old end mark, selection, commands or events.
    for (uint32_t field : {SC_DONE, SC_SELECTION, SC_ACTIVE_COUNT, SC_EVENT_COUNT})
        sh_wr32(c, SH_SCENE + field, 0);
    // Pressing accept hides one car item and shows the other (rows 2652 and 2588), so after a
    // refused car the starting pair has to be restored.
    sh_wr16(c, frame + CS_SHOWN_CAR + IT_SHOWN, 1);
    sh_wr16(c, frame + CS_HIDDEN_CAR + IT_SHOWN, 0);
}

} // namespace

// Returns the guest address of the screen to go to. The frame must reach at least offset 2680,
// where the write for row 2652 ends.
uint32_t sh3_car_select(const ShellContext* c, uint32_t frame)
{
    for (uint32_t i = 0; i < 3; i++)
        sh_wr8(c, frame + CS_COUNTERS + i, sh_rd8(c, SH_CAR_COUNTERS + i));
    sh_call(c, F_SESSION_SLOTS_RESET);
    // 255 lies outside the car numbers 0 to 13 and so marks a slot without a car. With first slot
    // 1 and 4 players, slots 1, 2 and 3 are written; a first slot not below the player count
    // writes none.
    for (uint32_t i = sh_rd8(c, SH_GAME_SETUP + GS_FIRST_SLOT); i < sh_rd8(c, SH_GAME_SETUP + GS_PLAYERS); i++)
        sh_wr8(c, SH_GAME_SETUP + GS_PLAYER_CARS + i, 255);
    const uint8_t type = sh_rd8(c, SH_GAME_SETUP + GS_TYPE);
    // Needed twice: as the Scene's way back, and directly when the player gives up waiting for the
    // network, before a run has produced a result.
    const uint32_t back = back_screen(type);
    sh_call(c, F_SCENE_INIT, {SH_SCENE, SCR_TITLE, back, 0, 0});
    sh_set_view(c, 0, -1200, 80, 170, 0, 0);
    sh_call(c, F_FILE_BUILD_PATH, {frame + 308, BACKGROUND, 1});
    sh_call(c, F_SCENE_IMAGE_INIT, {frame, frame + 308, SH_IMAGE_VALUE});

    layout1(c, frame, next_screen(type));
    sh_call(c, F_PALETTE_MODE);
    layout2(c, frame);
    // The counter numbers start at +36, past the 28 bytes that sh_put_command writes, so they are
    // copied into the button events record separately.
    for (uint32_t i = 0; i < 3; i++)
        sh_wr8(c, frame + CS_BUTTON_EVENTS + BE_COUNTERS + i, sh_rd8(c, frame + CS_COUNTERS + i));
    layout3(c, frame);

    // The Scene is handed addresses inside the frame, so the frame has to stay in place through
    // every run below.
    for (uint16_t i : items)
        sh_call(c, F_SCENE_ADD_ITEM, {SH_SCENE, frame + i});
    for (uint16_t d : decor)
        sh_call(c, F_SCENE_ADD_DECOR, {SH_SCENE, frame + d});
    sh_add_actions(c, frame, actions);
    sh_call(c, F_SCENE_LOAD, {SH_SCENE, SCENE_FILES});
    sh_call(c, F_SCENE_IMAGE_LOAD, {frame});
    sh_call(c, F_PICKUP_COUNTERS_RESET);
    sh_call(c, F_CLEAR_RESULTS);
    sh_call(c, F_SESSION_SET_CURRENT, {SH_SYNC_CAR_SELECT});

    // Every player of a network game reaches this screen before anyone chooses.
    while (sh_call(c, F_NET_WAIT_READY, {SH_SYNC_CAR_SELECT, 20}) == 0) {
        sh_call(c, F_INPUT_POLL);
        // The casts keep the low byte of the answer, so a result such as 0x100 counts as not
        // pressed.
        if (uint8_t(sh_call(c, F_INPUT_CHECK, {20, 0})) || uint8_t(sh_call(c, F_INPUT_CHECK, {21, 0})))
            return leave(c, frame, back);
    }

    for (;;) {
        // The event 0 rows run step 2260, which adds 1, so a stored 4 moves on to car 5. Setting
        // the choice before every run keeps that step from moving on from wherever the last run
        // stopped.
        sh_call(c, F_SCENE_CHOICE_SET, {frame + CS_CAR, sh_rd8(c, SH_CAR_BEFORE_FIRST)});
        const uint32_t result = sh_call(c, F_SCENE_RUN, {SH_SCENE});
        // A nonzero kind comes from the title and back commands, which carry 1 and 2; the Scene's
        // result is passed on and no car is taken.
        if (sh_rd8(c, SH_SCENE + SC_LEAVE_KIND) != 0)
            return leave(c, frame, result);
        const int32_t index = int32_t(sh_rd32(c, SH_SCENE + SC_SELECTION));
        // The index is read as signed and checked against 0 to 31 before it reaches the item
        // table. A value such as -1 gives 0, which matches neither button, and the Scene simply
        // runs again.
        const uint32_t selected = index >= 0 && index < 32 ? sh_rd32(c, SH_SCENE + SC_ITEMS + 4 * uint32_t(index)) : 0;
        // A refused car falls through to prepare_run. SH_CAR_BEFORE_FIRST is not updated on that
        // path, so the next run opens from the same stored car as the last one.
        if (selected == frame + CS_ACCEPT && take_car(c, frame, type))
            return leave(c, frame, result);
        if (selected == frame + CS_INFO)
            show_picture(c, frame);
        prepare_run(c, frame);
    }
}
