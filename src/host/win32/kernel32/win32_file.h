// The emulated file, drive and console functions of KERNEL32, over the host
// paths of the data folder.
#pragma once
#include "host/runtime/host_path.h"

#include <cstddef>
#include <cstdint>

// Win32 values of the file functions.
constexpr uint32_t W32_INVALID_HANDLE = 0xffffffff;
constexpr uint32_t W32_ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t W32_ERROR_ACCESS_DENIED = 5;
constexpr uint32_t W32_ERROR_INVALID_HANDLE = 6;
constexpr uint32_t W32_ERROR_NEGATIVE_SEEK = 131;

char w32_cd_letter();

// The emulated imports, bound by this file's table win32_file.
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

// The table of these imports, registered as area win32_file.
void rt_bind_win32_file();
