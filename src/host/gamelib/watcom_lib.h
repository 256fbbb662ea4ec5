// The game runtime's low-level files over the data folder, its debug print,
// sort, number parsing, byte fill, array initialiser and a few one-line
// routines (table watcom_lib).
#pragma once
#include <cstdint>

// fds: entries 3..63 are the game's file handles.
constexpr int CRT_FDS = 64;
constexpr int CRT_FD_FIRST = 3;
// Closes every file the game has open.
void crt_files_reset();

constexpr uint32_t CRT_CHAR_CLASS = 0x4e633c; // indexed by character + 1
constexpr uint8_t CRT_CLASS_SPACE = 0x02;
constexpr uint8_t CRT_CLASS_DIGIT = 0x20;

// The method table of the music base object (music_object).
constexpr uint32_t CRT_MUSIC_BASE_METHODS = 0x4e632c;
// The address the scene set-up hands the library (lib_set_c8b370 stores it).
constexpr uint32_t LIB_SCENE_BASE = 0xc8b370;
constexpr uint32_t CRT_JOY_CAPS = 0xc8bba8;

// The game's open flags.
constexpr uint32_t CRT_O_WRONLY = 1;
constexpr uint32_t CRT_O_RDWR = 2;
constexpr uint32_t CRT_O_APPEND = 0x10;
constexpr uint32_t CRT_O_CREAT = 0x20;
constexpr uint32_t CRT_O_TRUNC = 0x40;
constexpr uint32_t CRT_O_EXCL = 0x80;

// The bound functions; argument words in the game's register order.
uint64_t l_array_init(const uint32_t* w, int n);
uint64_t l_vfprintf(const uint32_t* w, int n);
uint64_t l_open(const uint32_t* w, int n);
uint64_t l_read(const uint32_t* w, int n);
uint64_t l_filelength(const uint32_t* w, int n);
uint64_t l_close(const uint32_t* w, int n);
uint64_t l_lseek(const uint32_t* w, int n);
uint64_t l_qsort(const uint32_t* w, int n);
uint64_t l_atoi(const uint32_t* w, int n);
uint64_t l_fill(const uint32_t* w, int n);
uint64_t l_ret(const uint32_t* w, int n);
uint64_t l_music_base_ctor(const uint32_t* w, int n);
uint64_t l_scene_base_set(const uint32_t* w, int n);
uint64_t l_joy_caps(const uint32_t* w, int n);

// The table's function, registered as area watcom_lib.
void rt_bind_watcom_lib();
