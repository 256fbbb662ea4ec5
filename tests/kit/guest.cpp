/*
 * Places test data in guest memory, calls COM methods there, finds stray writes and opens the
 * game's window. The scratch methods that store data all take their block from alloc(), which
 * moves one address upward, so the caller picks a start with enough room above it. A write watch
 * copies low guest memory when made and compares it on request; its buffer returns to a locked
 * pool for the next watch.
 */
#include "kit/guest.h"

#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/user32/win32_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kit {

uint32_t guest_scratch::alloc(size_t n)
{
    uint32_t a = next;
    g_fill(a, 0, n);
    // Rounds block and gap up to 16: 20 bytes take 32, and 16 bytes with a gap of 1 take 32 as
    // well. Blocks are aligned only if the start address is.
    next += uint32_t((n + gap + 15) & ~size_t(15));
    return a;
}

uint32_t guest_scratch::bytes(const void* p, size_t n)
{
    uint32_t a = alloc(n);
    if (n) // p may be null then
        g_write(a, p, n);
    return a;
}

uint32_t guest_scratch::str(const std::string& s)
{
    return bytes(s.c_str(), s.size() + 1);
}

uint32_t guest_scratch::word(uint32_t v)
{
    uint32_t a = alloc(4);
    g_wr32(a, v);
    return a;
}

uint32_t guest_scratch::words(std::initializer_list<uint32_t> v)
{
    uint32_t a = alloc(v.size() * 4), at = a;
    for (uint32_t x : v) {
        g_wr32(at, x);
        at += 4;
    }
    return a;
}

std::string guest_scratch::text(uint32_t a) const
{
    return g_str(a, 4096);
}

std::string guest_bytes(uint32_t a, size_t n)
{
    std::string s(std::min(n, g_room(a)), '\0');
    g_read(a, s.data(), s.size());
    return s;
}

namespace {
std::mutex watch_pool_lock;
std::vector<std::unique_ptr<std::vector<uint8_t>>> watch_pool;
} // namespace

write_watch::write_watch()
{
    {
        const std::lock_guard<std::mutex> hold(watch_pool_lock);
        if (!watch_pool.empty()) {
            before = std::move(watch_pool.back());
            watch_pool.pop_back();
        }
    }
    if (!before)
        before = std::make_unique<std::vector<uint8_t>>(GUEST_SLICES_LO);
    // A pooled buffer still holds an earlier watch's bytes, so the whole of it is read anew.
    g_read(0, before->data(), before->size());
}

write_watch::~write_watch()
{
    const std::lock_guard<std::mutex> hold(watch_pool_lock);
    watch_pool.push_back(std::move(before));
}

std::string write_watch::outside(std::initializer_list<range> allowed) const
{
    const std::vector<uint8_t>& before = *this->before;
    const std::span<uint8_t> now = g_span(0, before.size());
    std::string found;
    int named = 0;
    // Equal chunks are skipped with one memcmp, and only differing ones are searched bytewise.
    // Each compare covers a full chunk, so the watched size must be a multiple of this.
    constexpr size_t CHUNK = 4096;
    for (size_t at = 0; at < before.size() && named < 8; at += CHUNK) {
        if (memcmp(now.data() + at, before.data() + at, CHUNK) == 0)
            continue;
        for (size_t i = at; i < at + CHUNK && named < 8; i++) {
            // Compares values, so a write that stores the byte already there goes unnoticed.
            if (now[i] == before[i])
                continue;
            const bool allowed_here =
                std::any_of(allowed.begin(), allowed.end(), [i](const range& r) { return i >= r.from && i < r.to; });
            if (allowed_here)
                continue;
            char what[40];
            snprintf(what, sizeof what, "%s%08zx", found.empty() ? "" : " ", i);
            found += what;
            named++;
        }
    }
    return found;
}

uint32_t com_call(uint32_t object, int offset, std::initializer_list<uint32_t> args)
{
    std::vector<uint32_t> w{object};
    w.insert(w.end(), args);
    // Two reads: the object's first word gives the method table, and the word at offset in it the
    // method's address. Offset 8 therefore calls the third method.
    return uint32_t(rt_call(g_rd32(g_rd32(object) + uint32_t(offset)), w.data(), int(w.size())));
}

void open_game_window(uint32_t proc, uint64_t (*fn)(const uint32_t*, int))
{
    constexpr uint32_t WC = GUEST_HEAP_END - 0x2000, NAME = GUEST_HEAP_END - 0x3000;
    // Bound before the window exists, because creating a window can already call its procedure.
    rt_bind(proc, fn, "test_wndproc");
    g_strput(NAME, "KX5", 4);
    g_wr32(WC + 4, proc);
    g_wr32(WC + 36, NAME);
    const uint32_t wc[1] = {WC};
    // The class is passed as the atom that registration returned, not by its name.
    const uint32_t create[12] = {0, uint32_t(w32_register_class(wc, 1)), 0, 0, 0, 0, 640, 480, 0, 0, 0, 0};
    ASSERT_EQ(w32_create_window_ex(create, 12), uint64_t(GAME_HWND));
    ASSERT_NE(win32_sdl_window(), nullptr);
}

} // namespace kit
