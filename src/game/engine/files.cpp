#include "game/engine/files.h"

#include "game/engine/calls.h"
#include "game/engine/picture.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

constexpr uint32_t INVALID_HANDLE = 0xffffffff;
// The allocator's retry handler and the handler that frees memory when the
// retry gives up.
constexpr guest::ref<uint32_t> new_handler{0xc8b9dc}, new_handler2{0xc8b9d8};
using namespace file_words;

uint32_t open_read(const rt_callbacks* cb, uint32_t path)
{
    return en_win(cb, "CreateFileA", {path, 0x80000000, 1, 0, 3, 0x10000080, 0});
}

// A read into guest memory asks for no more bytes than lie between its
// destination and the end of the block, whatever count a file or caller gives.
uint32_t bounded(uint32_t buffer, uint32_t count)
{
    return uint32_t(std::min<uint64_t>(count, g_room(buffer)));
}

constexpr size_t PATH_MAX_READ = 300;

// The game's path of every file the engine holds open, so that what is read
// from it can be told apart by the file's name.
std::unordered_map<uint32_t, std::string> open_files;

// A file opened for reading: a missing or empty one is told once, the game
// goes on and its readers find no bytes.
void opened(uint32_t handle, const std::string& name, uint32_t size)
{
    if (handle == INVALID_HANDLE) {
        rt_file_unread(name.c_str(), RT_FILE_MISSING);
        return;
    }
    open_files[handle] = name;
    if (size == 0)
        rt_file_unread(name.c_str(), RT_FILE_EMPTY);
}

// What a read of an open file brought into guest memory.
void read_from(uint32_t handle, uint32_t buffer, uint32_t count, uint32_t got)
{
    const auto f = open_files.find(handle);
    if (f == open_files.end())
        return;
    rt_file_loaded(buffer, got, f->second.c_str(), true);
    // Every reader asks for what the file's size or its own header says it holds.
    if (got < count)
        rt_file_unread(f->second.c_str(), RT_FILE_SHORT);
}

} // namespace

uint32_t open_game_file(const rt_callbacks* cb, uint32_t path, uint32_t size)
{
    const uint32_t h = open_read(cb, path);
    const uint32_t bytes = h == INVALID_HANDLE ? 0 : en_win(cb, "GetFileSize", {h, 0});
    guest::ref<uint32_t>{size} = bytes;
    opened(h, g_str(path, PATH_MAX_READ), bytes);
    return h;
}

uint32_t file_read(const rt_callbacks* cb, uint32_t handle, uint32_t buffer, uint32_t count)
{
    const guest::ref<uint32_t> got{cb->frame};
    got = 0;
    en_win(cb, "ReadFile", {handle, buffer, bounded(buffer, count), got.address(), 0});
    read_from(handle, buffer, count, got);
    return got;
}

uint32_t start_load_thread(const rt_callbacks* cb, uint32_t handle, uint32_t buffer, uint32_t count)
{
    if (load_thread != 0 || load_done != 1)
        return handle;
    LOAD_BLOCK.handle() = handle;
    LOAD_BLOCK.buffer() = buffer;
    LOAD_BLOCK.count() = count;
    load_done = 0;
    const uint32_t id = cb->frame;
    const uint32_t thread = en_win(cb, "CreateThread", {0, 0, EN_LOAD_THREAD_PROC, LOAD_BLOCK.address(), 0, id});
    load_thread = thread;
    if (thread == 0)
        load_done = 1;
    return thread;
}

uint32_t load_thread_proc(const rt_callbacks* cb, uint32_t block)
{
    const guest::ref<uint32_t> got{cb->frame};
    const load_block b{block};
    const uint32_t buffer = b.buffer(), handle = b.handle();
    const uint32_t count = b.count();
    got = 0;
    en_win(cb, "ReadFile", {handle, buffer, bounded(buffer, count), got.address(), 0});
    read_from(handle, buffer, count, got);
    load_done = 1;
    return 0;
}

uint32_t close_load_handle(const rt_callbacks* cb)
{
    if (load_done == 1) {
        en_win(cb, "CloseHandle", {load_thread});
        load_thread = 0;
    }
    return load_done;
}

uint32_t close_handle(const rt_callbacks* cb, uint32_t handle)
{
    open_files.erase(handle);
    return en_win(cb, "CloseHandle", {handle});
}

uint32_t file_load(const rt_callbacks* cb, uint32_t buffer, uint32_t path)
{
    const std::string name = g_str(path, PATH_MAX_READ);
    const uint32_t h = open_read(cb, path);
    if (h == INVALID_HANDLE) {
        // The game reads a missing file as empty and goes on.
        rt_file_loaded(buffer, 0, name.c_str(), false);
        rt_file_unread(name.c_str(), RT_FILE_MISSING);
        return 0;
    }
    const uint32_t size = en_win(cb, "GetFileSize", {h, 0});
    const guest::ref<uint32_t> got{cb->frame};
    got = 0;
    en_win(cb, "ReadFile", {h, buffer, bounded(buffer, size), got.address(), 0});
    en_win(cb, "CloseHandle", {h});
    rt_file_loaded(buffer, got, name.c_str(), true);
    if (size == 0)
        rt_file_unread(name.c_str(), RT_FILE_EMPTY);
    return got;
}

uint32_t load_file_async(const rt_callbacks* cb, uint32_t object, uint32_t path, uint32_t buffer)
{
    const uint32_t dest = buffer ? buffer : EN_LOAD_DEFAULT_BUFFER;
    const uint32_t record = picture_object(object).class_table();
    en_call_at(cb, picture_class(record).prepare(), {object, record, buffer, dest});
    const guest::ref<uint32_t> size{cb->frame};
    const uint32_t h = en_call(cb, gf::file_open, path, size.address());
    async_handle = h;
    if (h == INVALID_HANDLE)
        return 1;
    en_call(cb, gf::load_thread_start, h, dest, size.get());
    return 0;
}

uint32_t handle_close_notify(const rt_callbacks* cb, uint32_t object)
{
    if (en_call(cb, gf::handle_close) == 0)
        return 0;
    open_files.erase(async_handle);
    en_win(cb, "CloseHandle", {async_handle});
    const uint32_t record = picture_object(object).class_table();
    en_call_at(cb, picture_class(record).loaded(), {object, EN_LOAD_DEFAULT_BUFFER});
    return 1;
}

uint32_t mem_alloc(const rt_callbacks* cb, uint32_t size)
{
    const uint32_t want = size ? size : 1;
    for (;;) {
        const uint32_t p = en_call(cb, gf::malloc, want);
        if (p)
            return p;
        const uint32_t retry = new_handler;
        if (retry && en_call_at(cb, retry, {want}) != 0)
            continue;
        const uint32_t freer = new_handler2;
        if (!freer)
            return 0;
        en_call_at(cb, freer);
    }
}

uint32_t mem_free(const rt_callbacks* cb, uint32_t block)
{
    return block ? en_call(cb, gf::free, block) : 0;
}
