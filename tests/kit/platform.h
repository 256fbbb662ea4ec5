// A synthetic game image for the platform library: the engine's image with
// DirectDraw, DirectInput and the further Win32 imports the library calls, and the game
// data it reads (interface identifiers, digits, the character classes, the
// runtime's heap hooks, the registry value names, the base widget class's
// face-colour slot); and a fixture that starts
// the program on it with every table bound and the game's main window open.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "kit/engine.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "kit/input.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace pf_test {

constexpr uint32_t DISPLAY = 0xc84840;
constexpr uint32_t APPLICATION = 0xbdfcd0;
constexpr uint32_t DDRAW_SLOT = 0xc907c0;
constexpr uint32_t USER_SLOTS = 0xc90800, KERNEL_SLOTS = 0xc90840;
constexpr uint32_t ENV_THUNK = 0x4d18d8; // the runtime's jump to GetEnvironmentStrings
// DirectPlay, reached only through the game's jumps to its two imports.
constexpr uint32_t DPLAY_SLOTS = 0xc90880, DPLAY_ENUMERATE_THUNK = 0x4d1902, DPLAY_CREATE_THUNK = 0x4d1908;
// The game's jump to InitCommonControls, imported by ordinal.
constexpr uint32_t COMMON_CONTROLS_SLOT = 0xc906f4, COMMON_CONTROLS_THUNK = 0x4d190e;
constexpr uint32_t DINPUT_SLOT = 0xc908a0;
// The text the CD line is looked for by among the auxiliary devices.
constexpr uint32_t CD_READ_TEXT = 0x4e2d4e, CD_SET_TEXT = 0x4e2d51;
// The audio settings' value names, packed as the game packs them; a value
// read and written under two names here has one text for both.
struct audio_value {
    uint32_t at;
    const char* name;
};
constexpr audio_value AUDIO_VALUES[5] = {{0x4e2cf8, "VolStartup"},
                                         {0x4e2d03, "MixerDevice"},
                                         {0x4e2d0f, "MixerDevice"},
                                         {0x4e2d1b, "VolumeSets"},
                                         {0x4e2d26, "VolumeSets"}};
constexpr uint32_t HOOK_NOP = 0x4bc7df;  // what the runtime's heap hooks hold
constexpr uint32_t WINDOW_PROC = 0x401010;
constexpr uint32_t REG_PATH_UNSET = 0x4e8528, REG_DEFAULT_PATH = 0x4e35b4;
constexpr const char* DEVICE_VALUE = "DeviceGUID";
constexpr const char* D3D_VALUE = "UseDirect3D";
constexpr const char* DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";
// The base widget class's face-colour slot and the brush set-up it holds.
constexpr uint32_t BASE_WIDGET_SET_FACE = 0x4e5f54 + 184, BRUSH_SET = 0x4a4180;

inline std::vector<uint8_t> guid(uint32_t data1)
{
    std::vector<uint8_t> b(16, 0);
    for (int i = 0; i < 4; i++)
        b[size_t(i)] = uint8_t(data1 >> (8 * i));
    return b;
}

// The game's six-byte jump through an import slot.
inline std::vector<uint8_t> jump(uint32_t slot)
{
    return {0xff, 0x25, uint8_t(slot), uint8_t(slot >> 8), uint8_t(slot >> 16), uint8_t(slot >> 24)};
}

inline mkgame::pe_builder platform_image()
{
    mkgame::pe_builder pe = en_test::engine_image();
    pe.imports("DDRAW.dll", DDRAW_SLOT, {{"DirectDrawCreate"}});
    pe.imports("USER32.dll", USER_SLOTS,
               {{"ClientToScreen"}, {"ShowCursor"}, {"MoveWindow"}, {"MessageBoxA"}, {"SetClassLongA"},
                {"wvsprintfA"}, {"GetAsyncKeyState"}, {"GetCursorPos"}, {"ScreenToClient"}, {"SetCursorPos"},
                {"SendMessageA"}});
    pe.imports("KERNEL32.dll", KERNEL_SLOTS,
               {{"ExitProcess"}, {"GetModuleHandleA"}, {"GetModuleFileNameA"}, {"GetVersion"},
                {"GetEnvironmentStrings"}, {"CreateMutexA"}, {"WaitForSingleObject"}, {"ReleaseMutex"}});
    const uint32_t env_slot = KERNEL_SLOTS + 16;
    pe.poke(ENV_THUNK, jump(env_slot));
    pe.imports("DPLAYX.dll", DPLAY_SLOTS, {{"", 2}, {"", 1}}); // by ordinal, as the game imports them
    pe.poke(DPLAY_ENUMERATE_THUNK, jump(DPLAY_SLOTS));
    pe.poke(DPLAY_CREATE_THUNK, jump(DPLAY_SLOTS + 4));
    pe.imports("COMCTL32.dll", COMMON_CONTROLS_SLOT, {{"", 17}});
    pe.poke(COMMON_CONTROLS_THUNK, jump(COMMON_CONTROLS_SLOT));
    en_test::add_direct_input(pe, DINPUT_SLOT);
    for (const audio_value& v : AUDIO_VALUES)
        en_test::poke_text(pe, v.at, v.name);
    en_test::poke_text(pe, CD_READ_TEXT, "CD");
    en_test::poke_text(pe, CD_SET_TEXT, "CD");
    pe.poke(0x4e54e4, guid(0xB3A6F3E0)); // IDirectDraw2
    pe.poke(0x4e5564, guid(0x6AAE1EC1)); // IDirect3D2
    pe.poke(0x4e5594, guid(0x12345678)); // the game's own Direct3D device
    en_test::poke_text(pe, 0x4b2749, DIGITS);
    std::vector<uint8_t> classes(256, 0);
    classes[' ' + 1] = classes['\t' + 1] = 2;
    pe.poke(0x4e633c, classes);
    pe.poke32(0x4e89e0, HOOK_NOP);
    pe.poke32(0x4e89e8, HOOK_NOP);
    en_test::poke_text(pe, 0x4e3684, DEVICE_VALUE);
    en_test::poke_text(pe, 0x4e3694, D3D_VALUE);
    en_test::poke_text(pe, REG_DEFAULT_PATH, en_test::KEY_PATH);
    en_test::poke_text(pe, 0x4e3670, "Arial");
    pe.poke32(BASE_WIDGET_SET_FACE, BRUSH_SET);
    return pe;
}

inline uint64_t quiet_proc(const uint32_t*, int)
{
    return 0;
}

inline uint32_t call(uint32_t address, const std::vector<uint32_t>& words)
{
    return uint32_t(rt_call(address, words.data(), int(words.size())));
}
inline uint32_t call(uint32_t address, std::initializer_list<uint32_t> words = {})
{
    return call(address, std::vector<uint32_t>(words));
}

// The program started on the image, every table bound, the registry path
// still to be set and the main window open as the application object's.
struct Platform : kit::guest_process {
    kit::guest_scratch scratch{0x2800000};

    void start(const mkgame::pe_builder& pe = platform_image())
    {
        env.set("KX5_VSYNC", "0");
        ASSERT_NO_FATAL_FAILURE(start_program(pe));
        testing::internal::CaptureStderr(); // the imports the image lacks are named
        bind_all();
        testing::internal::GetCapturedStderr();
        g_wr32(REG_PATH_UNSET, 1);
        ASSERT_NO_FATAL_FAILURE(kit::open_game_window(WINDOW_PROC, quiet_proc));
        g_wr32(APPLICATION, kit::GAME_HWND);
    }
    uint32_t word(uint32_t v) { return scratch.word(v); }
    uint32_t str(const std::string& s) { return scratch.str(s); }
};

} // namespace pf_test
