// File loading through the game's KERNEL32 imports, the asynchronous loader
// thread and the game's object allocation.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_LOAD_BLOCK = 0xa39c58; // handle, buffer, count: the loader thread's parameter
constexpr uint32_t EN_LOAD_THREAD = 0xa39c64;
constexpr uint32_t EN_LOAD_DONE = 0x4e8428;
constexpr uint32_t EN_LOAD_ASYNC_HANDLE = 0x4e84d0;
constexpr uint32_t EN_LOAD_DEFAULT_BUFFER = 0xad3204;
constexpr uint32_t EN_LOAD_THREAD_PROC = 0x498c38;
// The loader thread's parameter block: what it reads, where, and how much.
struct load_block : guest::record<load_block, 12> {
    using record::record;
    auto handle() const { return field<uint32_t, 0>(); }
    auto buffer() const { return field<uint32_t, 4>(); }
    auto count() const { return field<uint32_t, 8>(); }
};
constexpr load_block LOAD_BLOCK{EN_LOAD_BLOCK};

// The engine's scratch load buffer, and a word set with it that nothing here reads.
constexpr uint32_t EN_SCRATCH_BUFFER = 0xa3a5c8;
constexpr uint32_t EN_SCRATCH_OTHER = 0xa3a5cc;
namespace file_words {
constexpr guest::ref<uint32_t> scratch_buffer{EN_SCRATCH_BUFFER}, scratch_other{EN_SCRATCH_OTHER};
// The loader thread's handle, its done flag (1 when no read is under way) and
// the handle of the file an asynchronous load reads.
constexpr guest::ref<uint32_t> load_thread{EN_LOAD_THREAD}, load_done{EN_LOAD_DONE}, async_handle{EN_LOAD_ASYNC_HANDLE};
} // namespace file_words

uint32_t open_game_file(const rt_callbacks* cb, uint32_t path, uint32_t size);
uint32_t file_read(const rt_callbacks* cb, uint32_t handle, uint32_t buffer, uint32_t count);
uint32_t start_load_thread(const rt_callbacks* cb, uint32_t handle, uint32_t buffer, uint32_t count);
uint32_t load_thread_proc(const rt_callbacks* cb, uint32_t block);
uint32_t close_load_handle(const rt_callbacks* cb);
uint32_t close_handle(const rt_callbacks* cb, uint32_t handle);
uint32_t file_load(const rt_callbacks* cb, uint32_t buffer, uint32_t path);
uint32_t load_file_async(const rt_callbacks* cb, uint32_t object, uint32_t path, uint32_t buffer);
uint32_t handle_close_notify(const rt_callbacks* cb, uint32_t object);
uint32_t mem_alloc(const rt_callbacks* cb, uint32_t size);
uint32_t mem_free(const rt_callbacks* cb, uint32_t block);
