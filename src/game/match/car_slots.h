// The small match functions that join the match data to the shell around it:
// the human cars' object slots, the default key bindings, the static shell
// objects and a few shell screen handlers.
#pragma once
#include <cstdint>

// Calls a guest address with up to four words.
typedef uint64_t (*mt_call_fn)(void* user, uint32_t address, const uint32_t* words, int count);

// Guest addresses of what these functions read and write.
namespace mts {
constexpr uint32_t HUMAN_CARS = 0x5030a8, HUMAN_CAR_SIZE = 2200;
constexpr uint32_t SLOT_COUNT = 0x503084, SLOT_TYPES = 0x503028, SLOT_OBJECTS = 0x503048;
constexpr uint32_t SLOT_KINDS = 0x502fdc, SLOT_CARS = 0x502fec;
constexpr uint32_t HUMAN_OBJECTS = 0x503088, HUMAN_SLOTS = 0x507570, HUMAN_TYPES = 0x5075b0;
constexpr uint32_t FRESH_START = 0x502f80, PRESENT = 0x507568, HUMAN_COUNT = 0x5075e0;
constexpr uint32_t NET_START = 0x50e0fc, DEMO = 0x502f9c;
constexpr uint32_t KEY_DEFAULT_TABLE = 0x4e7448, KEY_DEFAULT_ENTRIES = 51;
constexpr uint32_t STATIC_RECORD = 0x4e7548, CONSTRUCTED = 0x4e7550;
constexpr uint32_t KEYDLG_PICTURE = 0x50e444, INPUTCFG_PICTURE = 0x50e4f8, KEYDLG = 0x50e708, KEYBOARD_DEVICE = 0x50ea98;
constexpr uint32_t PICTURE_CLASS = 0x4e50d8;
constexpr uint32_t SAVE_EDITING = 0x58a960, SAVE_DONE = 0x58a950, SAVE_RESULT = 0x58a954, LOBBY_FLAG = 0x50fa24;
constexpr uint32_t NET_SESSION = 0x50f9a8, TEXT_KEEP = 0x4e207d, TEXT_SAVE = 0x4e207e;

// Game functions called.
constexpr uint32_t F_BIND_STUB = 0x422e04, F_IS_MULTIPLAYER = 0x4632b0, F_PLAYER_CAR_SETUP = 0x437850;
constexpr uint32_t F_SET_VIEW_MODE = 0x4225a0, F_SET_DRAW_ENABLE = 0x492e50;
constexpr uint32_t F_BODY_HIDE = 0x453c38, F_PAIR_SET_B = 0x4a1ff8, F_TABLE_20CC_SET = 0x4a2278;
constexpr uint32_t F_TABLE_247C_SET = 0x4a27bc, F_LIST_PUSH = 0x4a2e43, F_OBJ_RESET_A = 0x4a2e60;
constexpr uint32_t F_KEYDLG_CTOR = 0x462168, F_OBJ_RESET_B = 0x4a3620;
constexpr uint32_t F_SET_LABEL = 0x4a6f08, F_REPORT_ON = 0x4aaa88, F_REPORT_OFF = 0x4aaacc;
constexpr uint32_t F_KBDEV_UPDATE = 0x4a3964, F_READ_KEYBOARD = 0x4622fc, F_READ_DEV2 = 0x4627c4;
constexpr uint32_t F_READ_DEV4 = 0x462500, F_LIST_CURSEL = 0x4a54cc;
} // namespace mts

// The match block's human-slot tables, as host memory of guest memory.
struct human_slot_env {
    uint8_t* human_cars; // 8 records of 2200 bytes
    int32_t* slot_count;
    int16_t* slot_types;
    uint32_t* slot_objects;
    int32_t* slot_cars;
    uint8_t* slot_kinds;
    uint32_t* human_objects;
    int32_t* human_slots;
    int16_t* human_types;
    uint8_t* fresh_start;
    uint8_t* net_start;
    uint8_t* demo;
    // Host memory of the bytes at a guest address; null outside the block.
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    mt_call_fn call;
    void* user;
};

struct shell_misc_env {
    uint8_t* human_cars;
    int32_t* human_count;
    uint32_t* human_objects;
    uint8_t* present;
    const uint8_t* key_defaults; // 51 entries of 5 bytes
    int32_t* constructed;
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    mt_call_fn call;
    void* user;
};

struct shell_extra_env {
    int32_t* save_editing;
    int32_t* save_done;
    int32_t* save_result;
    int32_t* lobby_flag;
    void* (*resolve)(void* user, uint32_t address, uint32_t size);
    mt_call_fn call;
    // The selected row's text of a list widget into a host buffer of 128 bytes.
    void (*list_text)(void* user, uint32_t list, int32_t row, char* out128);
    void* user;
};

void mt_bind_human_slot(const human_slot_env* e, int32_t position, int16_t type);
void mt_human_car_leave(const shell_misc_env* e, int32_t position);
void mt_key_defaults(const shell_misc_env* e);
void mt_shell_lists_init(const shell_misc_env* e);
void mt_page_dispatch(const shell_extra_env* e, uint32_t dialog);
void mt_net_set_flag(const shell_extra_env* e, int32_t value);
void mt_list_read_selected(const shell_extra_env* e, uint32_t list);
void mt_display_text2_off(const shell_extra_env* e, uint32_t button);
void mt_display_text2_on(const shell_extra_env* e, uint32_t button);
