// DirectSound over any buffer descriptions and wave formats: runs of
// CreateSoundBuffer, DuplicateSoundBuffer, Lock, Play, SetCurrentPosition,
// SetFrequency, SetVolume, SetPan, GetFormat, SetFormat and GetCaps called
// through the objects' method tables, with the mix run between them. Every
// live buffer keeps a format the mix can read (1 or 2 channels of 8 or 16
// bits) and a store inside guest memory, a lock hands out only bytes of its
// store, and nothing is written past the end of guest memory.
#include "host/dx/dx_com.h"
#include "host/media/snd_dsound.h"
#include "host/dx/dx_records.h"
#include "host/media/snd_mix.h"
#include "host/runtime/guest_mem.h"
#include "no_settings.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

void rt_bind_host_dx_com();
void rt_bind_host_snd_dsound();

namespace {

constexpr uint32_t SCRATCH = 0x3000000;
constexpr uint32_t DESC = SCRATCH;         // DSBUFFERDESC
constexpr uint32_t WFX = SCRATCH + 0x40;   // WAVEFORMATEX
constexpr uint32_t OUT = SCRATCH + 0x80;   // out-values, 4 words
constexpr uint32_t LAST = GUEST_SIZE - 24; // a record in the last bytes of guest memory
constexpr int MAX_BUFFERS = 16;

enum : int {
    RELEASE = 0x08, DS_CREATE = 0x0c, DS_GETCAPS = 0x10, DS_DUPLICATE = 0x14,
    B_GETPOS = 0x10, B_GETFORMAT = 0x14, B_GETSTATUS = 0x24, B_LOCK = 0x2c, B_PLAY = 0x30, B_SETPOS = 0x34,
    B_SETFORMAT = 0x38, B_SETVOLUME = 0x3c, B_SETPAN = 0x40, B_SETFREQ = 0x44, B_STOP = 0x48,
};

uint32_t ds;

uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args)
{
    std::vector<uint32_t> w{obj};
    w.insert(w.end(), args);
    return uint32_t(rt_call(g_rd32(g_rd32(obj) + uint32_t(offset)), w.data(), int(w.size())));
}

struct reader {
    const uint8_t* p;
    const uint8_t* end;
    uint8_t u8() { return p < end ? *p++ : 0; }
    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v |= uint32_t(u8()) << (8 * i);
        return v;
    }
    // A record's guest address: the usual place, the last bytes of guest
    // memory, null, or any address below the emulation's own records.
    uint32_t place(uint32_t usual)
    {
        switch (u8() & 3) {
        case 0: return usual;
        case 1: return LAST;
        case 2: return 0;
        default: return u32() % (GUEST_FAKE_BASE - 0x100);
        }
    }
};

void check_buffers()
{
    for (const snd_buffer* b : snd_slots) {
        if (!b)
            continue;
        if (b->channels < 1 || b->channels > 2 || (b->bits != 8 && b->bits != 16) ||
            b->align != b->channels * b->bits / 8)
            abort();
        if (b->primary)
            continue;
        if (!b->store || b->store->refs < 1 || b->store->len < 4 || b->store->len > DSB_MAX_BYTES ||
            g_span(b->store->addr, b->store->len).empty())
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_without_settings();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return 0;
}

// Input: steps, each an operation byte, a byte that picks a buffer, and the
// operation's operands.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        if (rt_mem_reserve() != 0)
            abort();
        rt_bind_host_dx_com();
        rt_bind_host_snd_dsound();
        const uint32_t w[2] = {0, OUT};
        if (ds_direct_sound_create(w, 2) != DX_OK)
            abort();
        ds = g_rd32(OUT);
        // The fuzzer runs the mix itself.
        SDL_PauseAudioDevice(snd_audio_device(), 1);
        return true;
    }();
    (void)ready;
    snd_master_volume = 0;
    std::vector<uint32_t> buffers;
    reader in{data, data + size};
    for (int step = 0; step < 64 && in.p < in.end; step++) {
        const uint8_t op = in.u8() % 13;
        const uint8_t which = in.u8();
        const size_t pick = buffers.empty() ? 0 : which % buffers.size();
        const uint32_t b = buffers.empty() ? 0 : buffers[pick];
        if (op != 0 && op != 11 && !b)
            continue;
        switch (op) {
        case 0: {
            if (buffers.size() >= MAX_BUFFERS)
                break;
            const uint32_t desc = in.place(DESC), wfx = in.place(WFX);
            const uint32_t flags = in.u32(), bytes = in.u32() % (2 * DSB_MAX_BYTES);
            uint8_t format[WAVEFORMATEX::size];
            for (uint8_t& f : format)
                f = in.u8();
            g_write(wfx, format, WAVEFORMATEX::size);
            if (desc) {
                const DSBUFFERDESC d(desc);
                d.dwSize() = DSBUFFERDESC::size;
                d.dwFlags() = flags;
                d.dwBufferBytes() = bytes;
                d.dwReserved() = 0;
                d.lpwfxFormat() = wfx;
            }
            g_wr32(OUT, 0);
            if (call(ds, DS_CREATE, {desc, OUT, 0}) == DX_OK)
                buffers.push_back(g_rd32(OUT));
            break;
        }
        case 1:
            if (buffers.size() < MAX_BUFFERS && call(ds, DS_DUPLICATE, {b, OUT}) == DX_OK)
                buffers.push_back(g_rd32(OUT));
            break;
        case 2: {
            const uint32_t offset = in.u32(), bytes = in.u32(), flags = in.u8();
            const uint32_t at = in.place(OUT);
            const snd_buffer* s = ds_buffer_at(b);
            if (call(b, B_LOCK, {offset, bytes, at, at + 4, at + 8, at + 12, flags}) != DX_OK || !s || !at ||
                at > GUEST_SIZE - 16)
                break;
            const uint32_t p1 = g_rd32(at), n1 = g_rd32(at + 4), p2 = g_rd32(at + 8), n2 = g_rd32(at + 12);
            const uint64_t start = s->store->addr, end = start + s->store->len;
            if (p1 < start || p1 + uint64_t(n1) > end || (p2 && (p2 != start || p2 + uint64_t(n2) > end)) ||
                (!p2 && n2))
                abort();
            break;
        }
        case 3:
            call(b, B_PLAY, {0, 0, in.u8()});
            break;
        case 4:
            call(b, B_SETPOS, {in.u32()});
            break;
        case 5:
            call(b, B_SETFREQ, {in.u32()});
            break;
        case 6:
            call(b, B_SETVOLUME, {in.u32()});
            break;
        case 7:
            call(b, B_SETPAN, {in.u32()});
            break;
        case 8: {
            const uint32_t room = in.u8() % 32;
            call(b, B_GETFORMAT, {GUEST_SIZE - room, room, in.place(OUT)});
            break;
        }
        case 9: {
            // SetFormat asks for the primary buffer; any other is refused.
            const uint32_t wfx = in.place(WFX);
            uint8_t format[WAVEFORMATEX::size];
            for (uint8_t& f : format)
                f = in.u8();
            g_write(wfx, format, WAVEFORMATEX::size);
            call(b, B_SETFORMAT, {wfx});
            break;
        }
        case 10: {
            // A caps record near the end of guest memory, claiming up to 511
            // bytes (the game's has 96): it may reach past the end.
            const uint32_t claimed = in.u32() % 512;
            const uint32_t at = GUEST_SIZE - 1 - in.u8();
            g_wr32(at, claimed);
            call(ds, DS_GETCAPS, {at});
            call(b, B_GETPOS, {in.place(OUT), in.place(OUT + 4)});
            call(b, B_GETSTATUS, {in.place(OUT)});
            break;
        }
        case 11: {
            std::vector<uint8_t> out(size_t(in.u8()) * 32 + 4 * (in.u8() & 3));
            snd_mix(nullptr, out.data(), int(out.size()));
            break;
        }
        default:
            if (in.u8() & 1) {
                call(b, B_STOP, {});
            } else {
                call(b, RELEASE, {});
                buffers.erase(buffers.begin() + ptrdiff_t(pick));
            }
            break;
        }
        check_buffers();
    }
    // Every object goes, so the next input starts with none.
    for (uint32_t b : buffers)
        call(b, RELEASE, {});
    for (const snd_buffer* s : snd_slots)
        if (s)
            abort();
    return 0;
}
