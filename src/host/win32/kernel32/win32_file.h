// Files and host paths: every game path maps to a path inside the data folder;
// the emulated file, drive and console functions of KERNEL32.
#pragma once
#include <cstddef>
#include <cstdint>

// Win32 values of the file functions.
constexpr uint32_t W32_INVALID_HANDLE = 0xffffffff;
constexpr uint32_t W32_ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t W32_ERROR_ACCESS_DENIED = 5;
constexpr uint32_t W32_ERROR_INVALID_HANDLE = 6;
constexpr uint32_t W32_ERROR_NEGATIVE_SEEK = 131;

// The host path of a game path, written into out (size bytes, always
// terminated when size > 0); a null game path gives the data folder itself.
// Components are matched ignoring letter case, then with '-' and '_' taken as
// equal. A path that climbs above the data folder with ".." gives "", which
// no file system call can open, so it reads as a file that cannot be found;
// so does a buffer too small for the data folder itself.
char* w32_host_path(const char* game_path, char* out, size_t size);
const char* w32_data_root();
char w32_cd_letter();

// The emulated imports, bound into the kernel table by w32_bind_files
// (win32_kernel.h).
uint64_t w32_create_file(const uint32_t* w, int n);
uint64_t w32_read_file(const uint32_t* w, int n);
uint64_t w32_write_file(const uint32_t* w, int n);
uint64_t w32_set_file_pointer(const uint32_t* w, int n);
uint64_t w32_get_file_size(const uint32_t* w, int n);
uint64_t w32_get_file_type(const uint32_t* w, int n);
uint64_t w32_delete_file(const uint32_t* w, int n);
uint64_t w32_get_drive_type(const uint32_t* w, int n);
uint64_t w32_get_std_handle(const uint32_t* w, int n);
uint64_t w32_set_std_handle(const uint32_t* w, int n);
uint64_t w32_write_console(const uint32_t* w, int n);
uint64_t w32_read_console_input(const uint32_t* w, int n);
uint64_t w32_get_console_mode(const uint32_t* w, int n);
uint64_t w32_set_console_mode(const uint32_t* w, int n);
uint64_t w32_set_console_ctrl_handler(const uint32_t* w, int n);
