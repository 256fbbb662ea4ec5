// The game's files as they were read into guest memory, so that what goes
// wrong with one reaches the player under the file's name: a reader that
// finds a file missing, empty or cut short names it once and the game goes
// on; a stop while a reader works on a file names that file and ends the
// program with code 1, as the start-up's checks of the game's files do.
#pragma once
#include <cstdint>
#include <string>

// A load of the game file at the game's path `name` into guest memory at
// `at`: `bytes` of it were read; `opened` is false when it could not be
// opened. A later load over the same bytes takes its place.
void rt_file_loaded(uint32_t at, uint32_t bytes, const char* name, bool opened);
// The same for the game executable, given by its host path: its blocks are
// the last to be forgotten.
void rt_file_loaded_host(uint32_t at, uint32_t bytes, const char* path);

// The load whose block holds guest address `address` (one of no bytes holds
// its first address only).
struct rt_file_block {
    uint32_t at = 0, bytes = 0;
    bool opened = false;
    std::string path; // on the host
};
bool rt_file_block_at(uint32_t address, rt_file_block* out);

// Why a file cannot be read whole, in the player's words.
constexpr const char* RT_FILE_MISSING = "it is missing";
constexpr const char* RT_FILE_EMPTY = "it is empty";
constexpr const char* RT_FILE_SHORT = "it is shorter than its own header says";
constexpr const char* RT_FILE_DAMAGED = "it is cut short or damaged";

// Says once per file, whatever reader finds it: "pellvane: NAME cannot be
// read whole (WHY); the game goes on without it". The file is named by the
// game's path, by its host path, or by a guest address its block holds
// (nothing is said when no load holds it).
void rt_file_unread(const char* name, const char* why);
void rt_file_unread_host(const char* path, const char* why);
void rt_file_unread_at(uint32_t address, const char* why);

// A reader at work on the file whose block holds guest address `address`, or
// on the file at host path `path`, for as long as it lives on this thread.
class rt_file_reader {
public:
    explicit rt_file_reader(uint32_t address);
    explicit rt_file_reader(const char* path);
    ~rt_file_reader();
    rt_file_reader(const rt_file_reader&) = delete;
    rt_file_reader& operator=(const rt_file_reader&) = delete;
};

// When a reader is at work on this thread, tells the player (once) which
// file the game cannot go on with and what to do; true when it did, and the
// stop that follows ends the program with code 1. rt_stop asks it first; a
// reader that prints details of what it found asks it before them.
bool rt_file_cannot_go_on();

// The file's name as the game's CD holds it (CARSDB\SC.DPC), from its host path.
std::string rt_file_cd_name(const char* path);

// Forgets every load and every file told of; for tests.
void rt_files_reset();
