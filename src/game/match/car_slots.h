// The small match functions that join the match data to the shell around it:
// the human cars' object slots, the default key bindings, the static shell
// objects and a few shell screen handlers.
#pragma once
#include "host/runtime/game_functions.h"

#include <cstdint>

// Calls a guest address with its words.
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
constexpr uint32_t TEXT_KEEP = 0x4e207d, TEXT_SAVE = 0x4e207e;

// Game functions called.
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
