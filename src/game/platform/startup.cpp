#include "game/platform/startup.h"

#include "game/engine/calls.h"
#include "game/platform/display.h"
#include "game/platform/sound_effects.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t APP_GUID = 0x4e5654; // the only second word a constructor reads
constexpr uint32_t DIALOG_METHODS = 0x4e50d8, WIDGET_METHODS_AT = 48;

// The display's blocks that its constructor clears at fixed addresses: the
// mode list with the capability blocks, and the Direct3D device descriptions.
constexpr uint32_t DISPLAY_MODES_BLOCK = 0xc848e0, DISPLAY_MODES_BYTES = 1228;
constexpr uint32_t DISPLAY_D3D_BLOCK = 0xc84dac, DISPLAY_D3D_BYTES = 456;
constexpr uint32_t DISPLAY_SPARE = 0xc85000;

template <class C>
uint32_t build(const rt_callbacks* cb, uint32_t record, uint32_t object, C ctor, uint32_t second = 1)
{
    en_call(cb, gf::list_push, record);
    const uint32_t r = en_call(cb, ctor, object, second);
    g_wr32(record + SO_PROGRESS, 1);
    return r;
}

// The two dialog widgets replace the table their base constructor stored.
uint32_t build_dialog(const rt_callbacks* cb, uint32_t record, uint32_t object)
{
    en_call(cb, gf::list_push, record);
    const uint32_t r = en_call(cb, gf::picture_init, object, 1);
    g_wr32(object + WIDGET_METHODS_AT, DIALOG_METHODS);
    g_wr32(record + SO_PROGRESS, 1);
    return r;
}

} // namespace

uint32_t build_pause_text_style(const rt_callbacks* cb)
{
    return build(cb, 0x4e7ba0, PF_PAUSE_TEXT_STYLE, gf::text_style_ctor);
}
uint32_t build_audio_screen(const rt_callbacks* cb)
{
    return build(cb, 0x4e7ffc, PF_AUDIO_SCREEN, gf::audio_screen_ctor);
}
uint32_t build_mouse_library(const rt_callbacks* cb) { return build(cb, 0x4e848c, EN_MOUSE, gf::lib_mouse_ctor); }
uint32_t build_joystick(const rt_callbacks* cb) { return build(cb, 0x4e849c, PF_JOYSTICK, gf::joystick_ctor); }
uint32_t build_library_slot(const rt_callbacks* cb) { return build(cb, 0x4e84d4, EN_LIBRARY, gf::lib_slot_ctor); }
uint32_t build_application(const rt_callbacks* cb) { return build(cb, 0x4e852c, EN_APP, gf::application_ctor); }
uint32_t build_cd_audio(const rt_callbacks* cb) { return build(cb, 0x4e86b4, PF_CD_AUDIO, gf::cd_audio_ctor); }
uint32_t build_sound(const rt_callbacks* cb) { return build(cb, 0x4e86c0, PF_SOUND, gf::sound_ctor); }
uint32_t build_dialog_a(const rt_callbacks* cb) { return build_dialog(cb, 0x4e8014, PF_DIALOG_A); }
uint32_t build_dialog_b(const rt_callbacks* cb) { return build_dialog(cb, 0x4e827c, PF_DIALOG_B); }
uint32_t build_net_session(const rt_callbacks* cb)
{
    return build(cb, 0x4e7ac4, PF_NET_SESSION, gf::net_session_ctor, APP_GUID);
}

uint32_t build_loader_text_and_textures(const rt_callbacks* cb)
{
    constexpr uint32_t record = 0x4e83f8;
    build(cb, record, PF_LOADER_TEXT_STYLE, gf::text_style_ctor);
    const uint32_t r =
        en_call(cb, gf::array_construct, EN_D3D_TEXTURES, EN_TEXTURE_COUNT, PF_TEXTURE_DESCRIPTOR);
    g_wr32(record + SO_PROGRESS, 2);
    return r;
}

uint32_t build_display(const rt_callbacks* cb) { return en_call(cb, gf::display_ctor, EN_DISPLAY); }

uint32_t build_slot_manager(const rt_callbacks* cb)
{
    const sfx_manager m(PF_SFX);
    en_call(cb, gf::array_construct, m.slot(0).address(), PF_SFX_SLOTS, PF_SLOT_DESCRIPTOR);
    // The list's head and tail are in use and linked to each other; the 50
    // slots between are free.
    m.in_use()[0] = 1;
    m.in_use()[1] = 1;
    for (size_t i = 2; i < size_t(PF_SFX_SLOTS); i++)
        m.in_use()[i] = 0;
    m.next()[0] = 1;
    m.next()[1] = -1;
    m.prev()[0] = -1;
    m.prev()[1] = 0;
    m.budget() = SFX_BUFFER_BUDGET;
    m.count() = 0;
    return m.address();
}

uint32_t construct_text_style(const rt_callbacks* cb, uint32_t style)
{
    // White text, black background and shadow, transparent background, no
    // shadow (offset 2), no font.
    static const uint32_t words[17] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 1, 16, 0, 0, 0, 2, 0, 0};
    for (uint32_t i = 0; i < 17; i++)
        g_wr32(style + 4 * i, words[i]);
    en_win(cb, "lstrcpyA", {style + TS_FACE, PF_FACE_NAME});
    return style;
}

uint32_t construct_joystick(const rt_callbacks*, uint32_t j)
{
    g_wr32(j, 0);
    for (uint32_t i = 0; i < 17; i++)
        g_wr32(j + 0x2d8 + 4 * i, 0);
    for (uint32_t at : {0x2c8u, 0x50c9cu, 0x2ccu, 0x2c4u})
        g_wr32(j + at, 0);
    return j;
}

uint32_t construct_application(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    const uint32_t r = en_call(cb, gf::window_obj_init, a, b, c, d);
    for (uint32_t i = 0; i < 10; i++)
        g_wr32(r + 0x4c + 4 * i, 0);
    g_wr32(r + 0x34, 0x4e61d8); // the application's method table
    g_wr32(r + 0x38, 1);        // active
    for (uint32_t at : {0x40u, 0x44u, 0x48u})
        g_wr32(r + at, 0);
    return r;
}

uint32_t construct_cd_audio(const rt_callbacks*, uint32_t cd)
{
    g_wr32(cd + 0x1c, 1); // the aux volume is used
    g_wr32(cd + 0x20, 0); // no end-of-track function
    g_wr32(cd + 0x18, 0); // not open
    return cd;
}

uint32_t construct_sound(const rt_callbacks*, uint32_t sound)
{
    g_wr32(sound + 0x10, uint32_t(-1)); // the device volume is not read yet
    g_wr32(sound + 0x1c, 0);            // pan not reversed
    g_wr32(sound + 0x14, 1);
    return sound;
}

uint32_t construct_display(const rt_callbacks* cb, uint32_t d)
{
    g_wr32(d + 0x68, 0);
    display_object(d).flip_enable() = 1;
    for (uint32_t at : {0x08u, 0x0cu, 0x10u, 0x14u, 0x20u, 0x24u, 0x28u, 0x2cu, 0x30u, 0x44u, 0x48u})
        g_wr32(d + at, 0);
    en_call(cb, gf::crt_memset, DISPLAY_MODES_BLOCK, 0, DISPLAY_MODES_BYTES);
    en_call(cb, gf::crt_memset, DISPLAY_D3D_BLOCK, 0, DISPLAY_D3D_BYTES);
    g_wr32(d + 0x8c, 0);
    g_wr32(d + 0x18, 0);
    display_object(d).cursor_shown() = 1;
    display_object(d).full_screen() = 1;
    g_wr32(DISPLAY_SPARE, 0);
    return d;
}
