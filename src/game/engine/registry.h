// The game's registry values: its key path in guest memory and the open,
// create, read, write and close of that key through the ADVAPI32 imports.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_REG_PATH = 0xbdfb38;      // the sub-key used when a caller passes 0
constexpr uint32_t EN_REG_PATH_FLAG = 0x4e8528; // 1 until the path has been set
constexpr uint32_t EN_REG_DEFAULT = 0x4e35b4;   // the game's default path text
constexpr uint32_t EN_HKLM = 0x80000002;
namespace registry_words {
constexpr guest::ref<uint32_t> path_flag{EN_REG_PATH_FLAG};
} // namespace registry_words

uint32_t reg_set_path(const rt_callbacks* cb, uint32_t key, uint32_t path);
uint32_t reg_default_path(const rt_callbacks* cb, uint32_t path);
uint32_t reg_open(const rt_callbacks* cb, uint32_t key, uint32_t root, uint32_t sub);
uint32_t reg_create(const rt_callbacks* cb, uint32_t key, uint32_t root, uint32_t sub);
uint32_t reg_flush(const rt_callbacks* cb, uint32_t key);
uint32_t reg_read_int(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t out);
uint32_t reg_read_data(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t buffer, uint32_t size);
uint32_t reg_write_int(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t value);
uint32_t reg_write_string(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t text);
uint32_t reg_write_data(const rt_callbacks* cb, uint32_t key, uint32_t name, uint32_t data, uint32_t size);
