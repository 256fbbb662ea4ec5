// The platform library's sound, music, movie and text side: a game image
// with the GDI, WINMM and DirectSound imports it calls, the game's data it
// reads (the pitch table, the element descriptors of the bank's arrays, the
// music-CD and shell sound bank classes' method tables, the CD device's names), and
// a fixture that starts the program on it with every table bound.
#pragma once
#include "kit/bank.h"
#include "host/media/snd_mix.h"
#include "kit/platform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace snd_test {

constexpr uint32_t GDI_SLOTS = 0xc90a00, WINMM_SLOTS = 0xc90a40, DSOUND_SLOTS = 0xc90a80;
constexpr uint32_t KERNEL_MORE_SLOTS = 0xc90aa0, USER_MORE_SLOTS = 0xc90ac0;
constexpr uint32_t DSOUND_THUNK = 0x4d18e4;
constexpr uint32_t PITCH_TABLE = 0x4e86d0;
// The element descriptors of the program, voice and sample arrays.
constexpr uint32_t DESC_PROGRAM = 0x4e6318, DESC_VOICE = 0x4e6304, DESC_SAMPLE = 0x4e62f0;
constexpr uint32_t CTOR_PROGRAM = 0x4bae20, CTOR_VOICE = 0x4baa68, CTOR_SAMPLE = 0x4ba49c;
constexpr uint32_t DTOR_PROGRAM = 0x4bae34, DTOR_VOICE = 0x4baa80, DTOR_SAMPLE = 0x4ba4ac;
// The music-CD class's methods in its table's order: open, play a track, pause, resume.
constexpr uint32_t MUSIC_CD_TABLE = 0x4e62ac;
constexpr uint32_t MUSIC_CD_METHODS[4] = {0x4b92c0, 0x4b92e0, 0x4b931c, 0x4b9334};
// The shell sound bank class's table holds its play method and its per-frame
// step; the shell's functions whose words match those calls stand in the game's
// slots: the 3D play (bank, sound, distance, lateral, volume, key) and the update.
constexpr uint32_t SHELL_BANK_TABLE = 0x4e5700;
constexpr uint32_t SHELL_BANK_METHODS[2] = {0x472ed0, 0x47314c};
// The CD device's names: a drive's element and the device type.
constexpr uint32_t CD_DRIVE_TEMPLATE = 0x4e36f4, CD_DEVICE_TYPE = 0x4e36f8;

// A pitch table whose entry k is 2^(k - 24): each whole step an octave up.
inline std::vector<float> octave_table()
{
    std::vector<float> t(25);
    for (int k = 0; k < 25; k++)
        t[size_t(k)] = float(std::exp2(k - 24));
    return t;
}

inline void poke_descriptor(mkgame::pe_builder& pe, uint32_t at, uint32_t ctor, uint32_t dtor, uint32_t size)
{
    std::vector<uint8_t> d(17, 0);
    d[0] = 1;
    for (int i = 0; i < 4; i++) {
        d[size_t(1 + i)] = uint8_t(ctor >> (8 * i));
        d[size_t(9 + i)] = uint8_t(dtor >> (8 * i));
        d[size_t(13 + i)] = uint8_t(size >> (8 * i));
    }
    pe.poke(at, d);
}

inline mkgame::pe_builder sound_image(const std::vector<float>& pitch = octave_table())
{
    mkgame::pe_builder pe = pf_test::platform_image();
    pe.imports("GDI32.dll", GDI_SLOTS,
               {{"GetTextExtentPoint32A"}, {"SelectObject"}, {"SetBkColor"}, {"SetBkMode"}, {"SetTextColor"},
                {"TextOutA"}, {"CreateFontA"}});
    pe.imports("WINMM.dll", WINMM_SLOTS,
               {{"mciSendCommandA"}, {"mciGetErrorStringA"}, {"auxGetNumDevs"}, {"auxGetDevCapsA"},
                {"auxGetVolume"}, {"auxSetVolume"}});
    pe.imports("DSOUND.dll", DSOUND_SLOTS, {{"DirectSoundCreate"}});
    pe.imports("KERNEL32.dll", KERNEL_MORE_SLOTS, {{"TerminateThread"}});
    pe.imports("USER32.dll", USER_MORE_SLOTS, {{"WaitMessage"}});
    pe.poke(DSOUND_THUNK, {0xff, 0x25, uint8_t(DSOUND_SLOTS), uint8_t(DSOUND_SLOTS >> 8),
                           uint8_t(DSOUND_SLOTS >> 16), 0});
    std::vector<uint8_t> bytes(pitch.size() * 4);
    memcpy(bytes.data(), pitch.data(), bytes.size());
    pe.poke(PITCH_TABLE, bytes);
    // The runtime's character classes with digits too (the movie length is read with atoi).
    std::vector<uint8_t> classes(256, 0);
    classes[' ' + 1] = classes['\t' + 1] = 2;
    for (int c = '0'; c <= '9'; c++)
        classes[size_t(c + 1)] = 0x20;
    pe.poke(0x4e633c, classes);
    poke_descriptor(pe, DESC_PROGRAM, CTOR_PROGRAM, DTOR_PROGRAM, 12);
    poke_descriptor(pe, DESC_VOICE, CTOR_VOICE, DTOR_VOICE, 24);
    poke_descriptor(pe, DESC_SAMPLE, CTOR_SAMPLE, DTOR_SAMPLE, 68);
    for (uint32_t i = 0; i < 4; i++)
        pe.poke32(MUSIC_CD_TABLE + 4 * i, MUSIC_CD_METHODS[i]);
    for (uint32_t i = 0; i < 2; i++)
        pe.poke32(SHELL_BANK_TABLE + 4 * i, SHELL_BANK_METHODS[i]);
    en_test::poke_text(pe, CD_DRIVE_TEMPLATE, "%c:");
    en_test::poke_text(pe, CD_DEVICE_TYPE, "cdaudio");
    return pe;
}

// The element constructors and destructors of the bank's arrays, as the
// game's do: a sample starts on no block without a buffer and gives its
// buffer back when destroyed; a voice starts without samples.
inline uint64_t sample_ctor(const uint32_t* w, int n)
{
    const uint32_t s = rt_arg(w, n, 0);
    g_wr32(s, uint32_t(-1));
    g_wr32(s + 64, 0);
    return s;
}
inline uint64_t sample_dtor(const uint32_t* w, int n)
{
    const uint32_t s = rt_arg(w, n, 0);
    if (const uint32_t b = g_rd32(s + 64))
        pf_test::call(0x4b98cc, {0xc850ec, b});
    return s;
}
inline uint64_t voice_ctor(const uint32_t* w, int n)
{
    const uint32_t v = rt_arg(w, n, 0);
    g_wr32(v + 16, 0);
    g_wr32(v + 20, 0);
    return v;
}
inline uint64_t plain_element(const uint32_t* w, int n) { return rt_arg(w, n, 0); }

inline void bind_bank_elements()
{
    rt_bind_weak(CTOR_SAMPLE, sample_ctor, "sample_ctor");
    rt_bind_weak(DTOR_SAMPLE, sample_dtor, "sample_dtor");
    rt_bind_weak(CTOR_VOICE, voice_ctor, "voice_ctor");
    rt_bind_weak(DTOR_VOICE, plain_element, "voice_dtor");
    rt_bind_weak(CTOR_PROGRAM, plain_element, "program_ctor");
    rt_bind_weak(DTOR_PROGRAM, plain_element, "program_dtor");
}

// The slot manager as the game's start-up constructs it: an empty list
// between head slot 0 and tail slot 1, a budget of 24 buffers.
inline void sfx_manager_init(uint32_t m = 0xc85124)
{
    g_fill(m, 0, 2712);
    g_wr32(m + 2292, 1);                 // next[0]
    g_wr32(m + 2292 + 4, uint32_t(-1));  // next[1]
    g_wr32(m + 2500, uint32_t(-1));      // prev[0]
    g_wr32(m + 2500 + 4, 0);             // prev[1]
    g_wr32(m + 2084, 1);
    g_wr32(m + 2084 + 4, 1);
    g_wr32(m + 2708, 24);
}

// The program started on the sound image with every table bound and the
// game's sound object started on the emulated DirectSound; the test runs the
// mix itself.
struct Sound : pf_test::Platform {
    uint32_t startup_result = 0;

    void start_sound(const mkgame::pe_builder& pe = sound_image())
    {
        // Below the image: the game heap's later growth reaches the usual place.
        scratch = kit::guest_scratch(0x200000);
        ASSERT_NO_FATAL_FAILURE(start(pe));
        g_wr32(0xc850fc, uint32_t(-1)); // the constructor's device volume
        g_wr32(0xc85040, 2250);         // the audible range the game sets before start-up
        bind_bank_elements();
        sfx_manager_init();
        startup_result = pf_test::call(0x4b90d0);
        SDL_PauseAudioDevice(snd_audio_device(), 1);
    }
    // A bank record with the bank written from def loaded into it; 0 when the load failed.
    uint32_t load_bank(const mkgame::bank_def& def, const std::string& name = "SOUND.BNK")
    {
        data.write(name, mkgame::bank_bytes(def));
        const uint32_t bank = scratch.alloc(32);
        pf_test::call(0x4bb1b0, {bank});
        return pf_test::call(0x4bb1f0, {bank, str(name)}) == 0 ? bank : 0;
    }
    // frames stereo frames of the mix, taken as many calls as one call's limit asks.
    std::vector<int16_t> mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2, 0);
        for (int at = 0; at < frames; at += SND_ACC_FRAMES) {
            const int n = std::min(SND_ACC_FRAMES, frames - at);
            snd_mix(nullptr, reinterpret_cast<uint8_t*>(out.data() + 2 * at), n * 4);
        }
        return out;
    }
};

} // namespace snd_test
