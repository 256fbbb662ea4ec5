// The front-end Scene's frame: set-up, the frame loop that runs its commands
// and events until a command marks it done, drawing, hit tests and pictures.
#pragma once
#include <cstdint>

// The game functions a Scene frame calls, in the order of its services.
enum scene_service : int {
    SS_RESOLVE, SS_SCREEN_BUFFER, SS_VIEW_INIT, SS_ROOT_INIT, SS_VIEW_CREATE, SS_VIEW_SELECT, SS_LIGHT_POS,
    SS_LIGHT_DIRECTION, SS_MODEL_POSITION, SS_CAM_POS, SS_CAM_ANGLES, SS_INPUT_POLL, SS_INPUT_RESET, SS_CLOCK,
    SS_FLIP_FRAME, SS_RUN_COMMAND, SS_TICS_TO_RATE, SS_FLIP_N, SS_TIMER_UPDATE, SS_BG_DRAW, SS_FRAME_BEGIN,
    SS_TABLE_CLEAR, SS_DRAW_ENTRY, SS_LIST_FLUSH, SS_FRAME_END, SS_PRESENT_RECT, SS_BG_LOAD, SS_LEVEL_FILES,
    SS_COUNT
};
// Guest addresses of the services that call one fixed function (0 for the
// resolver and the two that call through an entry's class).
constexpr uint32_t SCENE_SERVICE_ADDRESSES[SS_COUNT] = {
    0,        0x46cb9c, 0x493aa4, 0x492df4, 0x494610, 0x49456c, 0x49527c, 0x49517c, 0x4952f4, 0x494d34,
    0x494cdc, 0x493748, 0x49364c, 0x493038, 0x4a0dd4, 0,        0x493274, 0x495890, 0x4930ac, 0x46f7c4,
    0x49632c, 0x4966d8, 0,        0x49681c, 0x49635c, 0x495b20, 0x46f784, 0x4740a8};

// Calls service k with its argument words (SS_RUN_COMMAND: the command;
// SS_DRAW_ENTRY: the entry and the ordering-table record).
typedef uint32_t (*scene_service_fn)(void* user, int k, const uint32_t* words, int count);
struct scene_services {
    scene_service_fn call;
    void* user;
};

// Ordering-table record fields and the second record's distance from the first.
constexpr uint32_t OT_SECOND = 0x8010, OT_FIRST_WORD = 0, OT_WORD_A = 0x8004, OT_WORD_B = 0x8008;
constexpr uint32_t SC_TWO_PASS = 3980, SC_FRAME_CAP = 3984;

void mt_scene_init(uint32_t scene, uint32_t home, uint32_t back, uint32_t idle, uint32_t fifth,
                   const scene_services* s);
// Runs frames until the done flag is set; the next screen.
uint32_t mt_scene_run(uint32_t scene, const scene_services* s);
void mt_scene_draw(uint32_t scene, uint32_t ot, const scene_services* s);
// 1 when (x, y) is inside the entry's rectangle (borders out) or polygon (edges in).
uint32_t mt_scene_hit(uint32_t entry, int32_t x, int32_t y);
void mt_scene_image_load(uint32_t image, const scene_services* s);
uint32_t mt_scene_load_resources(uint32_t scene, uint32_t n, const scene_services* s);
