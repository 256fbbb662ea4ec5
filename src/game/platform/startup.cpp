/*
 * Builds the platform library's global objects at fixed guest addresses and sets their starting
 * state. Most build routines push a record on the static object list, run a constructor through
 * the guest call table and then mark in the record how far they got, which the exit walk reads.
 * The display and the slot manager are built without a record. The construct functions fill in the
 * object at the address they are given and return it; construct_application first runs the base
 * window initialiser and uses the address that returns.
 */
#include "game/platform/startup.h"

#include "game/engine/calls.h"
#include "game/platform/display.h"
#include "game/engine/picture.h"
#include "game/engine/session.h"
#include "game/engine/sound.h"
#include "game/platform/cd_music.h"
#include "game/platform/sound_effects.h"
#include "game/platform/text.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t APP_GUID = 0x4e5654; // the only second word a constructor reads
constexpr uint32_t DIALOG_METHODS = 0x4e50d8;

// The display's blocks that its constructor clears at fixed addresses: the
// mode list with the capability blocks, and the Direct3D device descriptions.
constexpr uint32_t DISPLAY_MODES_BLOCK = 0xc848e0, DISPLAY_MODES_BYTES = 1228;
constexpr uint32_t DISPLAY_D3D_BLOCK = 0xc84dac, DISPLAY_D3D_BYTES = 456;

// A record's third word tells the exit walk how far construction got: 1 the
// object, 2 the object and its array.
void built(uint32_t record, uint32_t progress) { static_object_record{record}.object() = progress; }

// The record is pushed before the constructor runs but marked only after it returns, so progress 1
// means a finished object. The result is the constructor's own. Only the network session passes a
// different second word.
template <class C>
uint32_t build(const rt_callbacks* cb, uint32_t record, uint32_t object, C ctor, uint32_t second = 1)
{
    en_call(cb, gf::list_push, record);
    const uint32_t r = en_call(cb, ctor, object, second);
    built(record, 1);
    return r;
}

// The two dialog widgets replace the table their base constructor stored.
uint32_t build_dialog(const rt_callbacks* cb, uint32_t record, uint32_t object)
{
    en_call(cb, gf::list_push, record);
    const uint32_t r = en_call(cb, gf::picture_init, object, 1);
    // Must follow picture_init, which stores its own table and would overwrite this one.
    picture_object{object}.class_table() = DIALOG_METHODS;
    built(record, 1);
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
    return build(cb, 0x4e7ac4, net_session.address(), gf::net_session_ctor, APP_GUID);
}

// Two objects share one record. build marks 1 once the text style stands, and 2 is set only after
// the texture array is done, so the exit walk can tell whether the array exists too.
uint32_t build_loader_text_and_textures(const rt_callbacks* cb)
{
    constexpr uint32_t record = 0x4e83f8;
    build(cb, record, PF_LOADER_TEXT_STYLE, gf::text_style_ctor);
    const uint32_t r =
        en_call(cb, gf::array_construct, EN_D3D_TEXTURES, EN_TEXTURE_COUNT, PF_TEXTURE_DESCRIPTOR);
    built(record, 2);
    return r;
}

uint32_t build_display(const rt_callbacks* cb) { return en_call(cb, gf::display_ctor, EN_DISPLAY); }

uint32_t build_slot_manager(const rt_callbacks* cb)
{
    const sfx_manager m(PF_SFX);
    // Constructs all 52 slots, including the two sentinels, before the manager's own fields are
    // set.
    en_call(cb, gf::array_construct, m.slot(0).address(), PF_SFX_SLOTS, PF_SLOT_DESCRIPTOR);
    // The list's head and tail are in use and linked to each other; the 50
    // slots between are free.
    m.in_use()[0] = 1;
    m.in_use()[1] = 1;
    // Free slots get no links here, because sfx_slot_alloc writes both when it takes one.
    for (size_t i = 2; i < size_t(PF_SFX_SLOTS); i++)
        m.in_use()[i] = 0;
    m.next()[0] = 1;
    // The -1 marks the end; the list code reads a link outside the slots as the tail, so stepping
    // past the tail stays there.
    m.next()[1] = -1;
    m.prev()[0] = -1;
    m.prev()[1] = 0;
    // The update lets sounds through only while their buffers add up to at most this.
    m.budget() = SFX_BUFFER_BUDGET;
    m.count() = 0;
    return m.address();
}

uint32_t construct_text_style(const rt_callbacks* cb, uint32_t style)
{
    // White text, black background and shadow, transparent background, no
    // shadow (offset 2), no font.
    static const uint32_t words[17] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 1, 16, 0, 0, 0, 2, 0, 0};
    const text_style s{style};
    for (uint32_t i = 0; i < 17; i++)
        s.words()[i] = words[i];
    // Copies the name with its terminating null into the style, so the style holds its own text
    // rather than a pointer.
    en_win(cb, "lstrcpyA", {s.face().address(), PF_FACE_NAME});
    return style;
}

// Clears the stored state only; no DirectInput call is made here.
uint32_t construct_joystick(const rt_callbacks*, uint32_t at)
{
    const joystick_device j{at};
    j.device() = 0;
    // DirectInput, then the sixteen device words after it.
    j.dinput() = 0;
    for (size_t i = 0; i < j.devices().size(); i++)
        j.devices()[i] = 0;
    j.opened() = 0;
    j.count() = 0;
    j.current() = 0;
    j.acquired() = 0;
    return at;
}

uint32_t construct_application(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    // The base initialiser runs first and supplies the object's address; the fields and the method
    // table set below come after it, so the application's values are the ones that remain.
    const application_object r{en_call(cb, gf::window_obj_init, a, b, c, d)};
    for (size_t i = 0; i < r.hook_data().size(); i++)
        r.hook_data()[i] = 0;
    for (size_t i = 0; i < r.hooks().size(); i++)
        r.hooks()[i] = 0;
    r.window().class_table() = 0x4e61d8; // the application's method table
    r.active() = 1;
    r.menu_in_use() = 0;
    r.word_68() = 0;
    r.word_72() = 0;
    return r.address();
}

// Starts closed, with no end callback and the aux setting on.
uint32_t construct_cd_audio(const rt_callbacks*, uint32_t at)
{
    const cd_audio cd{at};
    cd.use_aux() = 1;
    cd.end_callback() = 0;
    cd.open() = 0;
    return at;
}

uint32_t construct_sound(const rt_callbacks*, uint32_t sound)
{
    const sound_device d{sound};
    d.volume() = uint32_t(-1); // the device volume is not read yet
    d.pan_reverse() = 0;
    d.word20() = 1;
    return sound;
}

uint32_t construct_display(const rt_callbacks* cb, uint32_t at)
{
    const display_object d{at};
    d.refresh() = 0;
    d.flip_enable() = 1;
    // Each element refers to a guest word, so the assignment clears the object's field and not a
    // host copy.
    for (const guest::ref<uint32_t>& f : {d.ddraw2(), d.primary(), d.back(), d.draw(), d.clipper(), d.d3d(), d.device(),
                                         d.viewport(), d.extra(), d.background_material(), d.white_material()})
        f = 0;
    // These blocks lie outside the object at fixed addresses, so constructing a display anywhere
    // clears the same two.
    en_call(cb, gf::crt_memset, DISPLAY_MODES_BLOCK, 0, DISPLAY_MODES_BYTES);
    en_call(cb, gf::crt_memset, DISPLAY_D3D_BLOCK, 0, DISPLAY_D3D_BYTES);
    d.spare_140() = 0;
    d.spare_24() = 0;
    d.cursor_shown() = 1;
    d.full_screen() = 1;
    display_spare_word = 0;
    return at;
}
