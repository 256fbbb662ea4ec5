// Start-up: the data folder, loading the game executable into guest memory,
// its imports, the game's initialisers and the call of its WinMain.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int RT_MAX_IMPORTS = 256;
constexpr uint32_t GAME_INIT_TABLE = 0x4ea5fc;

struct rt_import {
    uint32_t slot;
    char name[64];
};

int rt_init(const char* path);
void rt_shutdown();
// The path of the executable the last rt_init read; "" when none was read.
const char* rt_image_path();

// Start-up work of a higher layer (the kernel's clock origin, import slots and
// guest lock), registered before main and run once the image is loaded, before
// the tables bind, so that binding itself changes nothing but the bindings.
typedef void (*rt_startup_fn)();
int rt_register_startup(rt_startup_fn fn);
void rt_startup();
// Shut-down work of a higher layer, run by rt_shutdown before guest memory is
// released: what reads guest memory off the game's threads (the audio mix)
// stops first.
int rt_register_shutdown(rt_startup_fn fn);
// What a higher layer keeps on disc (the registry file), saved once more when
// a signal ends the program before the game has ended; each step may run on
// a thread other than the game's.
int rt_register_keep(rt_startup_fn fn);
// The end that a signal makes when the game does not close in time: the kept
// files are saved, a line says why and the process ends with code.
[[noreturn]] void rt_stop_on_signal(int code, const char* signal);
// Ctrl+C, a closed terminal or a termination request from now on: each asks
// the game to close; the program ends by rt_stop_on_signal on a second one or
// when the game has not ended 2 seconds after the first.
void rt_watch_signals();

// Checks a game executable's bytes and maps them into the reserved block,
// recording its imports; 0 or -1. The caller has reserved guest memory.
int rt_load_image(const uint8_t* data, size_t size, const char* path);

uint32_t rt_import_slot(const char* text);
const char* rt_import_name(uint32_t slot);
int rt_import_count();
const rt_import* rt_import_at(int i);
// Forgets the imports and the image path recorded by the last load.
void rt_imports_clear();

// Runs the game's initialisers in priority, then table, order.
void rt_run_initialisers();

// The data folder, resolved once.
const char* data_dir();
int data_dir_found();
void data_dir_explain();
// Forgets the resolved folder; for tests that resolve it again.
void data_dir_reset();

// The whole program: start-up, WinMain, shut-down; the exit code.
int pellvane_main(int argc, char** argv);

// Hooks of start-up that the layers above set before main. rt_init loads the
// math tables from SINTAB.DAT and the game executable through the first (0 on
// success); data_dir_explain shows its warning box through the second.
typedef int (*rt_tables_fn)(const char* sine_path, const char* exe_path);
typedef void (*rt_message_box_fn)(const char* title, const char* text);
void rt_set_table_loader(rt_tables_fn fn);
void rt_set_message_box(rt_message_box_fn fn);
