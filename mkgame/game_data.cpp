// The game's data in KX5.EXE, area by area: the runtime library's, the
// engine's, the platform library's, the shell's. Each word lies where the
// game's code reads it; where the game's own value is not known, the value is
// one of the choices listed in game_choices.cpp.
#include "mkgame/game_data.h"

#include "mkgame/game_round.h"

#include "mkgame/game_fonts.h"
#include "mkgame/game_names.h"
#include "mkgame/game_net.h"
#include "mkgame/game_movies.h"
#include "mkgame/game_options.h"
#include "mkgame/game_saves.h"

#include <cstring>
#include <utility>

namespace mkgame {

void put_text(pe_builder& pe, uint32_t at, const std::string& s)
{
    std::vector<uint8_t> b(s.begin(), s.end());
    b.push_back(0);
    pe.poke(at, b);
}

std::vector<uint8_t> le_words(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> b;
    for (uint32_t w : words)
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(w >> (8 * i)));
    return b;
}

void put_words(pe_builder& pe, uint32_t at, std::initializer_list<uint32_t> words)
{
    pe.poke(at, le_words(words));
}

std::vector<uint8_t> guid(uint32_t d1, uint16_t d2, uint16_t d3, std::initializer_list<uint8_t> d4)
{
    std::vector<uint8_t> b = {uint8_t(d1),      uint8_t(d1 >> 8), uint8_t(d1 >> 16), uint8_t(d1 >> 24),
                              uint8_t(d2),      uint8_t(d2 >> 8), uint8_t(d3),       uint8_t(d3 >> 8)};
    b.insert(b.end(), d4.begin(), d4.end());
    b.resize(16, 0);
    return b;
}

namespace {

// The runtime library: its heap hooks, the character classes, the digits of
// its number formatting and the pitch table of the sound code.
void runtime_data(pe_builder& pe)
{
    // Every hook of the runtime's table holds the runtime's own empty routine.
    for (uint32_t hook = 0x4e89c4; hook <= 0x4e8a04; hook += 4)
        pe.poke32(hook, 0x4bc7df);
    std::vector<uint8_t> classes(257, 0);
    classes[' ' + 1] = classes['\t' + 1] = classes['\n' + 1] = classes['\r' + 1] = 0x02;
    for (int c = '0'; c <= '9'; c++)
        classes[size_t(c + 1)] = 0x20;
    for (int c = 'A'; c <= 'Z'; c++)
        classes[size_t(c + 1)] = 0x01, classes[size_t(c + 'a' - 'A' + 1)] = 0x01;
    pe.poke(0x4e633c, std::vector<uint8_t>(classes.begin(), classes.begin() + 256));
    put_text(pe, 0x4b2749, "0123456789abcdefghijklmnopqrstuvwxyz");
}

// The clock's constants: a counter's high word weighs 2^32, and its ticks
// scale to microseconds by a million over the frequency.
void clock_data(pe_builder& pe)
{
    auto put_double = [&](uint32_t at, double v) {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        pe.poke(at, le_words({uint32_t(bits), uint32_t(bits >> 32)}));
    };
    for (uint32_t at : {0x4e2e48u, 0x4e2e58u, 0x4e2e60u, 0x4e2e68u})
        put_double(at, 4294967296.0);
    put_double(0x4e2e50, 1000000.0);
}

// The 3D pipeline's constants: the view set-up's angle factors and scale,
// the projection and fog factors and the render configuration's defaults.
void render_data(pe_builder& pe)
{
    auto put_double = [&](uint32_t at, double v) {
        uint64_t bits;
        memcpy(&bits, &v, 8);
        pe.poke(at, le_words({uint32_t(bits), uint32_t(bits >> 32)}));
    };
    auto put_float = [&](uint32_t at, float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        pe.poke32(at, bits);
    };
    const double pi = 3.14159265358979323846;
    const double view[6] = {pi / 180, 0.5, 0, 180 / pi, 1, 4096};
    for (uint32_t i = 0; i < 6; i++)
        put_double(0x4e2e90 + 8 * i, view[i]);
    // The camera matrix scales view x and y by the projection scales over 4096,
    // so this factor keeps a billboard or line quad as wide as its world size.
    put_double(0x4e2d6c, 1.0 / 4096); // projection factor
    put_double(0x4e2d74, 1.0); // fog factor
    put_float(0x4e82b4, 20000.0f); // far-plane depth
    pe.poke32(0x4e8444, 20000);    // far margin of the scene's sphere test: the far-plane depth
    put_float(0x4e82c0, 1.0f);     // texture scale of shift 0
    put_float(0x4e85fc, 100.0f);   // fog distance unit
    pe.poke32(0x4e8e10, 1);        // light terms on
}

// WinMain, the main window, the registry key and the data folders.
void engine_data(pe_builder& pe)
{
    put_text(pe, 0x4e31dc, GAME_KEY);
    put_text(pe, 0x4e3214, "NOSUCH.DLL");
    put_text(pe, 0x4e321f, "KX5.EXE");
    put_text(pe, 0x4e3227, "WindowX");
    put_text(pe, 0x4e3233, "WindowY");
    put_text(pe, 0x4e323f, "KX5Class");
    put_text(pe, 0x4e3255, "Vorrhal 2");
    put_text(pe, 0x4e3265, "KX5Class");
    put_text(pe, 0x4e327b, "WindowX");
    put_text(pe, 0x4e3287, "WindowY");
    put_text(pe, 0x4e31bc, "EngineMessage");
    // The window object's property, at every copy the game holds.
    for (uint32_t at : {0x4e30ecu, 0x4e3194u, 0x4e319eu, 0x4e31b2u, 0x4e31d0u, 0x4e3338u})
        put_text(pe, at, "EngineObj");
    const std::pair<uint32_t, const char*> classes[] = {{0x4e30f6, "Button"},   {0x4e30fe, "ListBox"},
                                                        {0x4e3107, "ComboBox"}, {0x4e3110, "Edit"},
                                                        {0x4e3115, "Static"},   {0x4e311d, "SysListView32"},
                                                        {0x4e312c, "msctls_trackbar32"}};
    for (auto [at, name] : classes) {
        put_text(pe, at - 1, "");
        put_text(pe, at, name);
    }
    // The join screen's player list: each player's long name as it is.
    put_text(pe, 0x4e2f5a, "%s");
    // Data folders: every kind in the game folder itself, files joined to it
    // with a backslash; the movies' kind is looked up on the disc drive.
    put_text(pe, 0x4e2fef, "%c:\\");
    put_text(pe, 0x4e2ff4, "%c:\\%s");
    put_text(pe, 0x4e2fff, ".");
    put_text(pe, 0x4e3001, "InstallPath");
    const std::pair<uint32_t, const char*> flags[] = {{0x4e3013, "Shell"},  {0x4e301e, "Cars"},
                                                      {0x4e3024, "Levels"}, {0x4e302d, "Data"},
                                                      {0x4e3037, "Sound"},  {0x4e3045, "Music"},
                                                      {0x4e304c, "Movie"},  {0x4e3053, "MoviePath"}};
    for (auto [at, name] : flags)
        put_text(pe, at, name);
    for (uint32_t at : {0x4e3063u, 0x4e3064u, 0x4e3065u})
        put_text(pe, at, "");
    // The fall-backs of kinds 0 to 5 have two bytes of room, kind 6's and
    // the texts of kinds above 6 and of no disc one: those are empty.
    for (uint32_t k = 0; k < 6; k++)
        put_text(pe, 0x4e3066 + 2 * k, ".");
    put_text(pe, 0x4e3072, "");
    put_text(pe, 0x4e3073, "%s\\%s");
    put_text(pe, 0x4e3079, "");
    put_text(pe, 0x4e307a, "%c:");
    put_text(pe, 0x4e307e, "");
    put_text(pe, 0x4e307f, "%s\\%s");
}

// DirectInput's identifiers and formats, the stored input values' names, the
// virtual-key table and the default key bindings.
void input_data(pe_builder& pe)
{
    const uint8_t di[8] = {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00};
    auto di_guid = [&](uint32_t d1, uint16_t d2, uint16_t d3) {
        return guid(d1, d2, d3, {di[0], di[1], di[2], di[3], di[4], di[5], di[6], di[7]});
    };
    pe.poke(0x4e52e4, di_guid(0x5944E682, 0xC92E, 0x11CF)); // IDirectInputDevice2A
    // The object types: X, Y, Z, Rx, Ry, Rz axes, the slider, the key, the button, the POV.
    const uint8_t types[10] = {0xE0, 0xE1, 0xE2, 0xF4, 0xF5, 0xE3, 0xE4, 0xF0, 0, 0xF2};
    for (uint32_t i = 0; i < 10; i++)
        pe.poke(0x4e5314 + 16 * i,
                i == 8 ? di_guid(0x55728220, 0xD33C, 0x11CF) : di_guid(0xA36D0200u | types[i], 0xC9F3, 0x11CF));
    pe.poke(0x4e53c4, di_guid(0x6F1D2B60, 0xD5A0, 0x11CF)); // GUID_SysMouse
    pe.poke(0x4e53d4, di_guid(0x6F1D2B61, 0xD5A0, 0x11CF)); // GUID_SysKeyboard
    put_words(pe, 0x4d10a0, {24, 16, 2, 256, 0, 0});         // the keyboard's data format
    const uint32_t joystick_objects = 0x4e9600;
    put_words(pe, 0x4d1380, {24, 16, 1, 80, 44, joystick_objects});
    std::vector<uint32_t> objects;
    auto object = [&](uint32_t type_guid, uint32_t ofs, uint32_t type, uint32_t flags) {
        objects.insert(objects.end(), {type_guid, ofs, type, flags});
    };
    constexpr uint32_t AXIS = 0x80FFFF03, POV = 0x80FFFF10, BUTTON = 0x80FFFF0C, ASPECT_POSITION = 0x100;
    for (uint32_t a = 0; a < 6; a++)
        object(0x4e5314 + 16 * a, 4 * a, AXIS, ASPECT_POSITION);
    for (uint32_t s = 0; s < 2; s++)
        object(0x4e5314 + 16 * 6, 24 + 4 * s, AXIS, ASPECT_POSITION);
    for (uint32_t p = 0; p < 4; p++)
        object(0x4e5314 + 16 * 9, 32 + 4 * p, POV, 0);
    for (uint32_t k = 0; k < 32; k++)
        object(0, 48 + k, BUTTON, 0);
    pe.poke(joystick_objects, le_words(objects));

    // The stored input values' names: their name words point at the texts.
    const char* names[8] = {"InputDevices",   "InputKeyboard", "InputJoystick",     "InputMouse",
                            "InputJoyCaps",   "InputKeys",     "InputJoystickKeys", "InputMouseKeys"};
    uint32_t text = 0x4e9500;
    for (uint32_t i = 0; i < 8; i++) {
        pe.poke32(0x4e84e0 + 8 * i, text);
        put_text(pe, text, names[i]);
        text += uint32_t(strlen(names[i])) + 1;
    }
    pe.poke(0x4e9240, virtual_key_table());
    pe.poke32(0x4e8498, 100); // the menus read the mouse and the joystick at most every 100 ms
    pe.poke32(0x4e84a8, 100);
    pe.poke(0x4e8310, default_bindings());
    pe.poke(0x4e7448, default_keys());
}

// The platform library: display, DirectX identifiers, text, sound, CD music.
void platform_data(pe_builder& pe)
{
    pe.poke(0x4e54e4, guid(0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}));
    pe.poke(0x4e5564, guid(0x6AAE1EC1, 0x662A, 0x11D0, {0x88, 0x9D, 0x00, 0xAA, 0x00, 0xBB, 0xB7, 0x6A}));
    pe.poke(0x4e5594, guid(0x84E63DE0, 0x46AA, 0x11CF, {0x81, 0x6F, 0x00, 0x00, 0xC0, 0x20, 0x15, 0x6E}));
    pe.poke(0x4e51f4, guid(0x133EFE41, 0x32DC, 0x11D0, {0x9C, 0xFB, 0x00, 0xA0, 0xC9, 0x0A, 0x43, 0xCB}));
    // The application GUID the game runs its DirectPlay sessions under.
    pe.poke(0x4e5654, guid(0xEA190140, 0xCE70, 0x11CF, {0xA1, 0x36, 0x68, 0xC6, 0xFF, 0xC0, 0x00, 0x00}));
    put_text(pe, 0x4e3684, "DeviceGUID");
    put_text(pe, 0x4e3694, "UseDirect3D");
    put_text(pe, 0x4e35b4, GAME_KEY);
    put_text(pe, 0x4e3670, "Arial");
    // The audio settings' value names, packed as the game packs them.
    const std::pair<uint32_t, const char*> audio[] = {{0x4e2cf8, "VolStartup"}, {0x4e2d03, "MixerDevice"},
                                                      {0x4e2d0f, "MixerDevice"}, {0x4e2d1b, "VolumeSets"},
                                                      {0x4e2d26, "VolumeSets"}};
    for (auto [at, name] : audio)
        put_text(pe, at, name);
    put_text(pe, 0x4e2d4e, "CD");
    put_text(pe, 0x4e2d51, "CD");
    pe.poke32(0x4e86cc, 100); // the movies' sound volume, a tenth of the device's scale
    pe.poke32(0x4e7cc0, 80);  // the music volume in percent
    pe.poke32(0x4e86a8, 1);   // the mouse's swapped-buttons setting is still to be read
    put_text(pe, 0x4e36f4, "%c:");
    put_text(pe, 0x4e36f8, "cdaudio");
    // The pitch table: entry k is 2^((k - 24) / 12), a semitone a step.
    std::vector<uint32_t> pitch;
    for (int k = 0; k < 25; k++)
        pitch.push_back(pitch_word(k));
    pe.poke(0x4e86d0, le_words(pitch));
    // The element descriptors of the sound bank's arrays: kind 1, constructor, destructor, size.
    auto descriptor = [&](uint32_t at, uint32_t ctor, uint32_t dtor, uint32_t size) {
        std::vector<uint8_t> d(17, 0);
        d[0] = 1;
        for (int i = 0; i < 4; i++) {
            d[size_t(1 + i)] = uint8_t(ctor >> (8 * i));
            d[size_t(9 + i)] = uint8_t(dtor >> (8 * i));
            d[size_t(13 + i)] = uint8_t(size >> (8 * i));
        }
        pe.poke(at, d);
    };
    // The texture records' and the sound-effect slots' arrays; their elements
    // need nothing undone, so the destructor is a method that returns its object.
    descriptor(0x4e58a4, 0x4bfed8, 0x4b3010, 24);
    descriptor(0x4e62dc, 0x4bba30, 0x4b3010, 40);
    descriptor(0x4e6318, 0x4bae1c, 0x4bae34, 12);
    descriptor(0x4e6304, 0x4baa68, 0x4baa80, 24);
    descriptor(0x4e62f0, 0x4ba49c, 0x4ba4ac, 68);
    put_words(pe, 0x4e62ac, {0x4b92c0, 0x4b92e0, 0x4b931c, 0x4b9334}); // the music CD's methods
    put_words(pe, 0x4e5700, {0x472ed0, 0x47314c});                     // the shell sound bank's
    // The movie's entries of the error table: a warning box captioned with the
    // game's name, the file's name in the text of the one that cannot be opened.
    constexpr uint32_t ERROR_TABLE = 0x4e8840, GAME_NAME = 0x4e2af2, WARNING = 0x30;
    const std::pair<uint32_t, const char*> errors[] = {{2, "The movie cannot be played."},
                                                       {3, "The movie %s cannot be opened."}};
    uint32_t text = 0x4e9d00;
    for (auto [number, format] : errors) {
        put_words(pe, ERROR_TABLE + 12 * number, {WARNING, GAME_NAME, text});
        put_text(pe, text, format);
        text += uint32_t(strlen(format)) + 1;
    }
}

} // namespace

void scene_classes(pe_builder& pe)
{
    const struct {
        uint32_t table, slot, fn;
    } slots[] = {
        {0x4e5798, 0, 0x485dc0}, // button item: takes its model from the scene files
        {0x4e5798, 1, 0x469d14}, // button item: scene_model_item
        {0x4e57a0, 0, 0x485dc0}, // area item: takes its model
        {0x4e57a0, 1, 0x469d14}, // area item: scene_model_item
        {0x4e57a8, 0, 0x485dc0}, // globe marker: takes its model
        {0x4e5740, 1, 0x4854c0}, // label: unlisted_scene_draw
        {0x4e5730, 1, 0x47b934}, // players list: net_player_names_draw
        {0x4e572c, 0, 0x47dfec}, // post when ready: menuCmdPostWhenReady
        {0x4e5738, 0, 0x485440}, // label text
        {0x4e573c, 0, 0x485480}, // copy choice: unlisted_scene_flag
        {0x4e5748, 0, 0x477aa0}, // button events: menuCmdButtonEvents
        {0x4e5754, 0, 0x485610}, // set byte
        {0x4e5758, 0, 0x46b15c}, // key wait: scene_cmd_wait_timeout
        {0x4e575c, 0, 0x46ace8}, // wait input: scene_cmd_wait_input
        {0x4e5760, 0, 0x46ac4c}, // leave: unlisted_scene_select
        {0x4e5764, 0, 0x485880}, // set selection: menuCmdSetValue
        {0x4e5768, 0, 0x4858a0}, // select previous: menuCmdStepBack
        {0x4e576c, 0, 0x4858d0}, // select next: unlisted_scene_next
        {0x4e5770, 0, 0x485900}, // redraw
        {0x4e5774, 0, 0x46a9c0}, // move and turn: scene_cmd_move_turn
        {0x4e5778, 0, 0x46a878}, // turn: scene_cmd_turn
        {0x4e577c, 0, 0x46a760}, // move: scene_cmd_move
        {0x4e5780, 0, 0x46a744}, // orient: scene_cmd_orient
        {0x4e5784, 0, 0x46a728}, // place: scene_cmd_place
        {0x4e5788, 0, 0x485a50}, // hide
        {0x4e578c, 0, 0x485a80}, // show
        {0x4e5790, 0, 0x46ab34}, // choice step: scene_cmd_choice
        {0x4e5794, 0, 0x485af0}, // sound: unlisted_sound_play
    };
    for (const auto& s : slots)
        pe.poke32(s.table + 4 * s.slot, s.fn);
}

namespace {

// A class table: its slots by byte offset; slots the window dispatch
// calls that the class does not handle answer 2 (not handled).
struct slot_fn {
    uint32_t offset, fn;
};
constexpr uint32_t NOT_HANDLED = 0x462ff0; // returns 2
void class_table(pe_builder& pe, uint32_t table, std::initializer_list<slot_fn> slots)
{
    for (uint32_t offset = 16; offset <= 168; offset += 4)
        pe.poke32(table + offset, NOT_HANDLED);
    for (const slot_fn& s : slots)
        pe.poke32(table + s.offset, s.fn);
}

// The window classes: the base window's default handlers, and the
// application's, which add activation, the menu-loop hooks and the
// window-message keys.
void window_classes(pe_builder& pe)
{
    const std::initializer_list<slot_fn> base = {
        {0, 0x4acb30},  // deleting destructor
        {8, 0x4a7154},  // window_dispatch
        {16, 0x4631f0}, // WM_CLOSE: close
        {28, 0x4a7924}, // WM_SIZE: wndproc_size
        {80, 0x4ac9c4}, // WM_PAINT: window_paint
        {96, 0x4a7958}, // command: wndproc_command
        {116, 0x4ac7f4}, // WM_GETMINMAXINFO: window_frame_sizes
    };
    class_table(pe, 0x4e602c, base);
    class_table(pe, 0x4e61d8, base);
    const slot_fn application[] = {
        {40, 0x4ac8a8},  // WM_KEYUP: key_release
        {44, 0x4ac900},  // WM_KEYDOWN: key_event
        {100, 0x4aca28}, // WM_ENTERMENULOOP: ui_resume_64
        {104, 0x4aca68}, // WM_EXITMENULOOP: timer_cb_68
        {108, 0x4aca90}, // WM_ENTERIDLE in a menu: ui_resume_6c
        {112, 0x4ac718}, // WM_ACTIVATEAPP: window_activate
        {124, 0x4ac950}, // WM_SYSKEYDOWN: f10_key
        {152, 0x4acb1c}, // MM_MCINOTIFY: the end of a movie
    };
    for (const slot_fn& s : application)
        pe.poke32(0x4e61d8 + s.offset, s.fn);
}

// The engine's widget classes: the slots their code calls.
void widget_classes(pe_builder& pe)
{
    constexpr uint32_t NOP = 0x4aabc4; // lighting_nop
    constexpr uint32_t BASE = 0x4e5f54, TEXT_BUTTON = 0x4e5d80;
    pe.poke32(BASE + 184, 0x4a4180);      // set the face colour: the brush set-up
    pe.poke32(TEXT_BUTTON + 192, NOP);    // the text button's set-up
}

// The initialiser table: the platform library's global objects and the
// shell's lists, in the order of their routines' addresses.
void initialisers(pe_builder& pe)
{
    std::vector<std::pair<uint8_t, uint32_t>> table;
    for (uint32_t routine : {0x45ee90u, 0x463240u, 0x46b330u, 0x473da0u, 0x477640u, 0x485e90u, 0x496b60u, 0x4a21b0u,
                             0x4a2620u, 0x4a8ae0u, 0x4ac680u, 0x4b3cc0u, 0x4b8550u, 0x4b9390u, 0x4ba410u})
        table.push_back({32, routine});
    pe.initialisers(table);
}

} // namespace

void game_data(pe_builder& pe)
{
    runtime_data(pe);
    clock_data(pe);
    render_data(pe);
    engine_data(pe);
    input_data(pe);
    platform_data(pe);
    scene_classes(pe);
    window_classes(pe);
    widget_classes(pe);
    initialisers(pe);
    shell_names(pe);
    font_data(pe);
    round_data(pe);
    net_data(pe);
    save_data(pe);
    options_data(pe);
    movie_data(pe);
    attract_demo_data(pe);
}

} // namespace mkgame
