// Resource look-up in the loaded game image over a resource section of any
// bytes at any address: FindResourceA, LoadResource and LockResource with ids
// and names, LoadStringA into the last bytes of guest memory, and LoadBitmapA,
// whose bitmap, when one is made, is read whole and deleted. Directory
// offsets, counts, names and data entries may point anywhere.
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "host/win32/gdi32/win32_gdi.h"
#include "host/win32/kernel32/win32_handles.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_user_rest.h"
#include "no_settings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t LFANEW = 0x80;
constexpr uint32_t NAMES = 0x3000000;
constexpr uint32_t NAME_BYTES = 32;
constexpr int KEYS = 8;
constexpr size_t HEAD = 4 + 1 + 2 * KEYS + NAME_BYTES;
constexpr uint32_t RT_BITMAP = 2;
constexpr uint32_t RT_STRING = 6;
constexpr uint32_t RT_RCDATA = 10;

volatile uint32_t sink;

uint32_t last_at, last_len;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    return 0;
}

// Input: the section's address relative to the image, a byte that marks which
// of the eight 16-bit keys are names, the keys (an id, or a name's index),
// 32 bytes of names separated by 0, then the section's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = rt_mem_reserve() == 0;
    if (!ready || size < HEAD)
        return 0;
    uint32_t rva;
    memcpy(&rva, data, 4);
    const uint8_t name_bits = data[4];
    const uint8_t* names = data + 5 + 2 * KEYS;
    const uint8_t* section = data + HEAD;
    const size_t section_len = size - HEAD;

    // What the last input wrote is cleared, so that no input sees another's.
    g_fill(last_at, 0, last_len);
    g_fill(W32_MODULE, 0, 0x100);
    g_wr32(W32_MODULE + 0x3c, LFANEW);
    g_wr32(W32_MODULE + LFANEW + 0x88, rva);
    g_write(NAMES, names, NAME_BYTES);
    g_wr8(NAMES + NAME_BYTES, 0);
    last_at = W32_MODULE + rva;
    last_len = uint32_t(g_write(last_at, section, section_len));

    uint32_t keys[KEYS];
    for (int i = 0; i < KEYS; i++) {
        const uint32_t k = le16(data + 5 + 2 * i);
        // A name: the text from one of the first bytes of the names on.
        keys[i] = name_bits >> i & 1 ? NAMES + k % NAME_BYTES : k;
    }

    const uint32_t types[] = {keys[0], RT_BITMAP, RT_STRING, RT_RCDATA};
    for (int i = 0; i < 4; i++) {
        const uint32_t find[3] = {W32_MODULE, keys[1 + i], types[i]};
        const uint32_t entry = uint32_t(w32_find_resource_a(find, 3));
        const uint32_t load[2] = {W32_MODULE, entry};
        const uint32_t handle = uint32_t(w32_load_resource(load, 2));
        const uint32_t lock[1] = {handle};
        const uint32_t at = uint32_t(w32_lock_resource(lock, 1));
        if (entry) {
            // The game reads the whole resource through the locked address.
            std::vector<uint8_t> bytes(std::min<uint32_t>(g_rd32(entry + 4), 1 << 16));
            g_read(at, bytes.data(), bytes.size());
            sink = bytes.empty() ? 0 : bytes.back();
        }
    }

    for (int i = 4; i < KEYS; i++) {
        // Into the last bytes of guest memory, with a size that may claim more.
        const uint32_t room = 1 + keys[(i + 1) % KEYS] % 300;
        const uint32_t buffer = GUEST_SIZE - room;
        const uint32_t w[4] = {W32_MODULE, keys[i] & 0xffff, buffer, room + (i & 1) * 64};
        const uint64_t len = w32_load_string(w, 4);
        if (len >= w[3] || (len < room && g_rd8(buffer + uint32_t(len)) != 0))
            abort();
    }

    for (int i = 0; i < KEYS; i += 3) {
        const uint32_t w[2] = {W32_MODULE, keys[i]};
        const uint32_t h = uint32_t(w32_load_bitmap(w, 2));
        if (gdi_object* bitmap = gdi_get(h); bitmap && bitmap->kind == GDI_BITMAP) {
            const gdi_canvas& c = bitmap->bitmap;
            uint32_t sum = 0;
            for (size_t p = 0; p < size_t(c.width) * size_t(c.height); p++)
                sum += c.pixels[p];
            sink = sum;
            const uint32_t del[1] = {h};
            gdi_delete_object(del, 1);
        } else if (w32_handle_type(h) == W32_USER) {
            w32_handle_free(h);
        }
    }
    return 0;
}
