// The emulated registry of ADVAPI32: keys and values held in memory, loaded
// from "registry.txt" at the first registry call and written back whole after
// every change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t W32_HKEY_CLASSES_ROOT = 0x80000000;
constexpr uint32_t W32_HKEY_CURRENT_USER = 0x80000001;
constexpr uint32_t W32_HKEY_LOCAL_MACHINE = 0x80000002;
constexpr uint32_t W32_HKEY_USERS = 0x80000003;
constexpr uint32_t W32_HKEY_CURRENT_CONFIG = 0x80000005;

constexpr uint32_t W32_REG_SZ = 1;
constexpr uint32_t W32_REG_EXPAND_SZ = 2;
constexpr uint32_t W32_REG_DWORD = 4;

constexpr uint32_t W32_ERROR_SUCCESS = 0;
constexpr uint32_t W32_ERROR_MORE_DATA = 234;

constexpr uint32_t W32_REG_CREATED_NEW_KEY = 1;
constexpr uint32_t W32_REG_OPENED_EXISTING_KEY = 2;

// The game's own key, where it keeps its settings.
constexpr const char* REG_GAME_KEY = "HKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1";

// One value: the key path as the caller wrote it, the name ("" for the key's
// default value), the type and the data bytes.
struct reg_value {
    std::string key;
    std::string name;
    uint32_t type;
    std::vector<uint8_t> data;
};

// The emulated imports; argument words in Win32 order.
uint64_t w32_reg_open_key(const uint32_t* w, int n);
uint64_t w32_reg_open_key_ex(const uint32_t* w, int n);
uint64_t w32_reg_create_key_ex(const uint32_t* w, int n);
uint64_t w32_reg_query_value_ex(const uint32_t* w, int n);
uint64_t w32_reg_set_value_ex(const uint32_t* w, int n);
uint64_t w32_reg_close_key(const uint32_t* w, int n);

// The binding table of the ADVAPI32 imports (area win32_reg).
void rt_bind_win32_reg();

// Adds the records of registry-file text to the registry in memory, as the
// first load does with the file; lines that do not parse are skipped.
void reg_parse(const char* text, size_t len);
// The whole file as a save writes it.
std::string reg_file_text();
// The registry in memory, for tests.
const std::vector<std::string>& reg_keys();
const std::vector<reg_value>& reg_values();
// Forgets everything, the loaded flag, the file path and the complaints told
// once included; for tests and the fuzzer.
void reg_reset();
