/*
 * Answers DirectSound calls from the guest by keeping one snd_buffer record per sound buffer,
 * which the mixer in the audio callback plays from. DirectSoundCreate opens the audio device and
 * hands out an IDirectSound object; its create and duplicate methods build a record, and publish
 * makes it visible to the mixer through snd_slots. Sample data lives in guest memory, in a
 * reference-counted store that duplicates share. Guest calls and the mixer run on different
 * threads, so the slots and the play state of a published record are changed under snd_audio_lock.
 */
#include "host/media/snd_dsound.h"
#include "host/dx/dx_records.h"

#include "host/dx/dx_com.h"
#include "host/dx/dx_mem.h"
#include "host/runtime/bytes.h"
#include "host/runtime/guest_mem.h"
#include "host/media/snd_mix.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t PRIMARY_BYTES = 16384;

dx_iface I_DS = {"IDirectSound", 0, {0x279AFA83}};
dx_iface I_DSB = {"IDirectSoundBuffer", 0, {0x279AFA85}};

// Takes a WAVEFORMATEX as a buffer's format; the tag plays no part.
void take_format(snd_buffer* b, uint32_t wfx)
{
    const WAVEFORMATEX format(wfx);
    g_read(wfx, b->format, WAVEFORMATEX::size);
    int channels = format.nChannels();
    // The mixer handles one or two channels: 0 counts as 1, and 6 as 2. A bit depth other than 8
    // becomes 16.
    b->channels = channels == 0 ? 1 : channels > 2 ? 2 : channels;
    b->bits = format.wBitsPerSample() == 8 ? 8 : 16;
    // Worked out from the adjusted values and not taken from nBlockAlign, so it is never 0 and
    // fits what the mixer reads: 2 channels of 16 bits give 4.
    b->align = b->channels * b->bits / 8;
    b->rate = format.nSamplesPerSec();
}

int free_slot()
{
    for (int i = 0; i < SND_SLOTS; i++)
        if (!snd_slots[i])
            return i;
    return -1;
}

void buf_destroy(dx_object* obj)
{
    snd_buffer* b = static_cast<snd_buffer*>(obj->priv);
    if (!b)
        return;
    // The slot has to be empty before the record is freed; otherwise the audio callback could
    // still mix from it. The lock waits for a callback in progress.
    snd_audio_lock();
    for (snd_buffer*& s : snd_slots)
        if (s == b)
            s = nullptr;
    snd_audio_unlock();
    // Duplicates share the store, so its guest memory goes only with the last buffer that uses it.
    // A primary buffer has no store.
    if (b->store && --b->store->refs <= 0) {
        dx_mem_free(b->store->addr);
        free(b->store);
    }
    free(b);
    obj->priv = nullptr;
}

// Puts a new record into a free slot behind a new COM object; 0 when there
// is no slot or no object (the caller then frees what it made).
uint32_t publish(snd_buffer* b)
{
    int slot = free_slot();
    if (slot < 0)
        return 0;
    dx_object* obj = dx_obj_new(&I_DSB, b, buf_destroy);
    if (!obj)
        return 0;
    // Last step, since the callback may read the record as soon as the slot is set.
    snd_audio_lock();
    snd_slots[slot] = b;
    snd_audio_unlock();
    return obj->guest;
}

// Method calls carry their own object in w[0]; on null the callers answer DX_E_INVALIDARG.
snd_buffer* rec(const uint32_t* w, int n)
{
    dx_object* obj = n > 0 ? dx_obj_get(w[0], &I_DSB) : nullptr;
    return obj ? static_cast<snd_buffer*>(obj->priv) : nullptr;
}

uint32_t store_len(const snd_buffer* b)
{
    return b->primary ? PRIMARY_BYTES : b->store ? b->store->len : 0;
}

uint64_t ds_ok(const uint32_t*, int)
{
    return DX_OK;
}

uint64_t ds_initialize(const uint32_t*, int)
{
    return DS_E_ALREADYINITIALIZED;
}

// Builds the record in steps, each failure freeing what came before it. A primary buffer gets a
// fixed format and no store; a secondary one needs a format and 4 to DSB_MAX_BYTES bytes of guest
// memory.
uint64_t ds_create_buffer(const uint32_t* w, int n)
{
    if (n < 3 || w[1] == 0 || w[2] == 0)
        return DX_E_INVALIDARG;
    uint32_t desc = w[1], out = w[2];
    g_wr32(out, 0);
    const DSBUFFERDESC d(desc);
    uint32_t flags = d.dwFlags();
    snd_buffer* b = static_cast<snd_buffer*>(calloc(1, sizeof(snd_buffer)));
    if (!b)
        return DX_E_OUTOFMEMORY;
    b->flags = flags;
    if (flags & DSBCAPS_PRIMARYBUFFER) {
        b->primary = 1;
        b->channels = 2;
        b->bits = 16;
        b->align = 4;
        b->rate = 22050;
    } else {
        uint32_t bytes = d.dwBufferBytes();
        uint32_t wfx = d.lpwfxFormat();
        if (bytes < 4 || bytes > DSB_MAX_BYTES || wfx == 0) {
            dx_log_once("IDirectSound::CreateSoundBuffer: refused %u bytes%s", bytes,
                        wfx ? "" : " without a format");
            free(b);
            return DX_E_INVALIDARG;
        }
        take_format(b, wfx);
        b->store = static_cast<snd_store*>(calloc(1, sizeof(snd_store)));
        uint32_t addr = b->store ? dx_mem_alloc(bytes) : 0;
        if (!addr) {
            dx_log_once("IDirectSound::CreateSoundBuffer: no memory for %u bytes", bytes);
            free(b->store);
            free(b);
            return DX_E_OUTOFMEMORY;
        }
        *b->store = snd_store{addr, bytes, 1};
    }
    uint32_t object = publish(b);
    if (!object) {
        dx_log_once("IDirectSound::CreateSoundBuffer: all %d buffers in use", SND_SLOTS);
        if (b->store) {
            dx_mem_free(b->store->addr);
            free(b->store);
        }
        free(b);
        return DX_E_OUTOFMEMORY;
    }
    g_wr32(out, object);
    return DX_OK;
}

uint64_t ds_getcaps(const uint32_t* w, int n)
{
    if (n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    uint32_t caps = w[1];
    uint32_t size = g_rd32(caps);
    // A guest block too short for the flags at offset 4 is left untouched, yet the call succeeds.
    if (size < 8)
        return DX_OK;
    g_fill(caps + 4, 0, size - 4); // cut at the end of guest memory
    g_wr32(caps + 4, 0xF1F);
    // The two rates end at byte 16, so they need a block of that size; their range is the one
    // b_setfreq accepts.
    if (size > 15) {
        g_wr32(caps + 8, 100);
        g_wr32(caps + 12, 100000);
    }
    return DX_OK;
}

// Makes a second record over the same samples, with format, volume, pan and frequency copied but
// with its own position and play state. Data written through either buffer is heard in both.
uint64_t ds_duplicate(const uint32_t* w, int n)
{
    dx_object* src_obj = n > 1 ? dx_obj_get(w[1], &I_DSB) : nullptr;
    snd_buffer* src = src_obj ? static_cast<snd_buffer*>(src_obj->priv) : nullptr;
    if (!src || src->primary || n < 3 || w[2] == 0)
        return DX_E_INVALIDARG;
    snd_buffer* b = static_cast<snd_buffer*>(malloc(sizeof(snd_buffer)));
    if (!b) {
        g_wr32(w[2], 0);
        return DX_E_OUTOFMEMORY;
    }
    snd_audio_lock();
    *b = *src;
    b->playing = 0;
    b->pos = 0;
    if (b->store)
        b->store->refs++;
    snd_audio_unlock();
    uint32_t object = publish(b);
    if (!object) {
        dx_log_once("IDirectSound::DuplicateSoundBuffer: all %d buffers in use", SND_SLOTS);
        // Only the count is taken back: the source buffer still holds the store.
        if (b->store)
            b->store->refs--;
        free(b);
        g_wr32(w[2], 0);
        return DX_E_OUTOFMEMORY;
    }
    g_wr32(w[2], object);
    return DX_OK;
}

uint64_t ds_speaker(const uint32_t* w, int n)
{
    if (n > 1 && w[1])
        g_wr32(w[1], 4);
    return DX_OK;
}

uint64_t b_getcaps(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b || n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    g_wr32(w[1] + 4, b->flags | DSBCAPS_LOCSOFTWARE);
    g_wr32(w[1] + 8, store_len(b));
    g_wr32(w[1] + 12, 0);
    g_wr32(w[1] + 16, 0);
    return DX_OK;
}

// Turns the mixer's frame position into byte offsets. Dropping the fraction keeps them on a frame
// boundary: pos 250.5 with align 4 gives 1000. While playing, the write cursor is put 256 frames
// ahead, here at 2024 before wrapping; when stopped it equals the play cursor.
uint64_t b_getpos(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    uint32_t len = store_len(b);
    uint32_t align = b->align ? uint32_t(b->align) : 4;
    snd_audio_lock();
    uint64_t play = uint64_t(b->pos) * align;
    int playing = b->playing;
    snd_audio_unlock();
    // pos can stand at or past the end until the next mix wraps it, or after b_setpos.
    if (len)
        play %= len;
    uint64_t write = playing ? play + 256 * align : play;
    if (len)
        write %= len;
    if (n > 1 && w[1])
        g_wr32(w[1], uint32_t(play));
    if (n > 2 && w[2])
        g_wr32(w[2], uint32_t(write));
    return DX_OK;
}

uint64_t b_getformat(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    uint32_t wfx = rt_arg(w, n, 1), room = rt_arg(w, n, 2), written = rt_arg(w, n, 3);
    if (wfx) {
        // Made whole in a frame of its own, then as much of it as the
        // caller's room takes.
        const WAVEFORMATEX f(rt_frame_push(WAVEFORMATEX::size));
        g_write(f.address(), b->format, WAVEFORMATEX::size);
        if (b->primary || b->format[0] == 0) {
            g_fill(f.address(), 0, WAVEFORMATEX::size);
            f.wFormatTag() = 1;
            f.nChannels() = uint16_t(b->channels);
            f.nSamplesPerSec() = b->rate;
            f.nAvgBytesPerSec() = uint32_t(b->align) * b->rate;
            f.nBlockAlign() = uint16_t(b->align);
            f.wBitsPerSample() = uint16_t(b->bits);
        }
        // Never writes past the caller's room; a smaller room gets a cut structure, while the size
        // reported below is still the full one.
        g_move(wfx, f.address(), room < WAVEFORMATEX::size ? room : WAVEFORMATEX::size);
        rt_frame_pop(WAVEFORMATEX::size);
    }
    if (written)
        g_wr32(written, WAVEFORMATEX::size);
    return DX_OK;
}

uint64_t b_getvolume(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b || n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    g_wr32(w[1], uint32_t(b->primary ? snd_master_volume : b->volume));
    return DX_OK;
}

uint64_t b_getpan(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b || n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    g_wr32(w[1], uint32_t(b->pan));
    return DX_OK;
}

uint64_t b_getfreq(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b || n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    g_wr32(w[1], b->freq ? b->freq : b->rate);
    return DX_OK;
}

uint64_t b_getstatus(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b || n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    snd_audio_lock();
    // The value 1 is playing, and 4 is added for looping. b_stop leaves looping set, so it counts
    // only while the buffer plays.
    uint32_t status = b->playing ? (b->looping ? 5 : 1) : 0;
    snd_audio_unlock();
    g_wr32(w[1], status);
    return DX_OK;
}

// Hands out guest addresses straight into the store, as two parts when the range runs over the
// end. With a store of 1000 bytes, offset 900 and 300 bytes asked, the first part is 100 bytes at
// 900 and the second 200 bytes at 0. Nothing is copied, so Unlock has nothing to write back.
uint64_t b_lock(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    if (b->primary || !b->store)
        return DS_E_INVALIDCALL;
    uint32_t len = b->store->len;
    uint32_t offset = rt_arg(w, n, 1), bytes = rt_arg(w, n, 2);
    uint32_t ptr1 = rt_arg(w, n, 3), len1 = rt_arg(w, n, 4), ptr2 = rt_arg(w, n, 5), len2 = rt_arg(w, n, 6);
    uint32_t flags = rt_arg(w, n, 7);
    // The flags replace offset and bytes, so they are handled before the range check.
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        snd_audio_lock();
        offset = uint32_t((uint64_t(b->pos) * uint32_t(b->align)) % len);
        snd_audio_unlock();
    }
    if (flags & DSBLOCK_ENTIREBUFFER)
        bytes = len;
    if (offset >= len || bytes > len || ptr1 == 0 || len1 == 0)
        return DX_E_INVALIDARG;
    uint32_t first = bytes < len - offset ? bytes : len - offset;
    g_wr32(ptr1, b->store->addr + offset);
    g_wr32(len1, first);
    if (ptr2)
        g_wr32(ptr2, first < bytes ? b->store->addr : 0);
    if (len2)
        g_wr32(len2, bytes - first);
    return DX_OK;
}

// Continues from the current pos and does not rewind; on a buffer that is playing already it only
// updates looping.
uint64_t b_play(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    snd_audio_lock();
    b->playing = 1;
    b->looping = rt_arg(w, n, 3) & DSBPLAY_LOOPING;
    snd_audio_unlock();
    return DX_OK;
}

uint64_t b_setpos(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    if (b->primary || b->align == 0)
        return DX_OK;
    snd_audio_lock();
    // Whole division rounds a byte offset down to its frame: 1002 with align 4 becomes frame 250.
    b->pos = double(rt_arg(w, n, 1) / uint32_t(b->align));
    snd_audio_unlock();
    return DX_OK;
}

// Only the primary buffer may change format. The mixer skips that buffer, so the new values show
// up in later queries but do not alter the output.
uint64_t b_setformat(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    if (!b->primary)
        return DS_E_INVALIDCALL;
    if (n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    take_format(b, w[1]);
    return DX_OK;
}

// Takes hundredths of a decibel: 0 is full volume and -10000 silence. On the primary buffer it
// sets the master volume, which scales the other buffers.
uint64_t b_setvolume(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    int32_t v = int32_t(rt_arg(w, n, 1));
    if (!b || v < -10000 || v > 0)
        return DX_E_INVALIDARG;
    snd_audio_lock();
    if (b->primary)
        snd_master_volume = v;
    else
        b->volume = v;
    snd_audio_unlock();
    return DX_OK;
}

uint64_t b_setpan(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    int32_t v = int32_t(rt_arg(w, n, 1));
    if (!b || v < -10000 || v > 10000)
        return DX_E_INVALIDARG;
    snd_audio_lock();
    b->pan = v;
    snd_audio_unlock();
    return DX_OK;
}

uint64_t b_setfreq(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    if (b->primary)
        return DS_E_INVALIDCALL;
    uint32_t v = rt_arg(w, n, 1);
    // 0 goes back to the rate of the format.
    if (v != 0 && (v < 100 || v > 100000))
        return DX_E_INVALIDARG;
    snd_audio_lock();
    b->freq = v;
    snd_audio_unlock();
    return DX_OK;
}

// Keeps pos, so a later b_play goes on from where the sound stopped.
uint64_t b_stop(const uint32_t* w, int n)
{
    snd_buffer* b = rec(w, n);
    if (!b)
        return DX_E_INVALIDARG;
    snd_audio_lock();
    b->playing = 0;
    snd_audio_unlock();
    return DX_OK;
}

uint64_t b_ok(const uint32_t* w, int n)
{
    return rec(w, n) ? DX_OK : DX_E_INVALIDARG;
}

// Rows go by byte offset in the guest's table of 4-byte entries: the last, 0x28, is entry 10,
// which makes the 11 passed to dx_iface_build.
const dx_method M_DS[] = {
    {0x00, dx_unk_qi, "IDirectSound::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectSound::AddRef"},
    {0x08, dx_unk_release, "IDirectSound::Release"},
    {0x0c, ds_create_buffer, "IDirectSound::CreateSoundBuffer"},
    {0x10, ds_getcaps, "IDirectSound::GetCaps"},
    {0x14, ds_duplicate, "IDirectSound::DuplicateSoundBuffer"},
    {0x18, ds_ok, "IDirectSound::SetCooperativeLevel"},
    {0x1c, ds_ok, "IDirectSound::Compact"},
    {0x20, ds_speaker, "IDirectSound::GetSpeakerConfig"},
    {0x24, ds_ok, "IDirectSound::SetSpeakerConfig"},
    {0x28, ds_initialize, "IDirectSound::Initialize"},
};

const dx_method M_DSB[] = {
    {0x00, dx_unk_qi, "IDirectSoundBuffer::QueryInterface"},
    {0x04, dx_unk_addref, "IDirectSoundBuffer::AddRef"},
    {0x08, dx_unk_release, "IDirectSoundBuffer::Release"},
    {0x0c, b_getcaps, "IDirectSoundBuffer::GetCaps"},
    {0x10, b_getpos, "IDirectSoundBuffer::GetCurrentPosition"},
    {0x14, b_getformat, "IDirectSoundBuffer::GetFormat"},
    {0x18, b_getvolume, "IDirectSoundBuffer::GetVolume"},
    {0x1c, b_getpan, "IDirectSoundBuffer::GetPan"},
    {0x20, b_getfreq, "IDirectSoundBuffer::GetFrequency"},
    {0x24, b_getstatus, "IDirectSoundBuffer::GetStatus"},
    {0x28, ds_initialize, "IDirectSoundBuffer::Initialize"},
    {0x2c, b_lock, "IDirectSoundBuffer::Lock"},
    {0x30, b_play, "IDirectSoundBuffer::Play"},
    {0x34, b_setpos, "IDirectSoundBuffer::SetCurrentPosition"},
    {0x38, b_setformat, "IDirectSoundBuffer::SetFormat"},
    {0x3c, b_setvolume, "IDirectSoundBuffer::SetVolume"},
    {0x40, b_setpan, "IDirectSoundBuffer::SetPan"},
    {0x44, b_setfreq, "IDirectSoundBuffer::SetFrequency"},
    {0x48, b_stop, "IDirectSoundBuffer::Stop"},
    {0x4c, b_ok, "IDirectSoundBuffer::Unlock"},
    {0x50, b_ok, "IDirectSoundBuffer::Restore"},
};

template <size_t N> constexpr int rows(const dx_method (&)[N])
{
    return int(N);
}

} // namespace

snd_buffer* ds_buffer_at(uint32_t object)
{
    dx_object* obj = dx_obj_get(object, &I_DSB);
    return obj ? static_cast<snd_buffer*>(obj->priv) : nullptr;
}

// The result is cleared before the device is tried, so a failure leaves null. snd_audio_open tries
// the device once, so after a failed open later calls get DS_E_NODRIVER too.
uint64_t ds_direct_sound_create(const uint32_t* w, int n)
{
    if (n < 2 || w[1] == 0)
        return DX_E_INVALIDARG;
    g_wr32(w[1], 0);
    if (!snd_audio_device() && !snd_audio_open())
        return DS_E_NODRIVER;
    dx_object* obj = dx_obj_new(&I_DS, nullptr, nullptr);
    if (!obj)
        return DX_E_OUTOFMEMORY;
    g_wr32(w[1], obj->guest);
    return DX_OK;
}

RT_BIND_TABLE(host_snd_dsound)
{
    dx_iface_build(&I_DS, M_DS, rows(M_DS), 11, 8);
    dx_iface_build(&I_DSB, M_DSB, rows(M_DSB), 21, 9);
    rt_bind_import("DirectSoundCreate", ds_direct_sound_create);
}
