// The audio settings dialog on the emulated mixer, registry and controls:
// what it builds, its loop driven by a script of polls, keys and control
// actions, the Defaults button, the choice of another device and OK.
#include "game/engine/mixer.h"
#include "game/engine/sound.h"
#include "game/engine/widget_kinds.h"
#include "game/engine/widgets.h"
#include "game/engine/windows.h"
#include "game/shell/audio_volumes.h"
#include "game/shell/services.h"
#include "host/dx/dx_sdl.h"
#include "host/media/snd_mixer.h"
#include "host/runtime/loader.h"
#include "host/win32/user32/win32_keys.h"
#include "kit/calls.h"
#include "mkgame/font.h"
#include "kit/picture.h"
#include "kit/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace audio_dialog_test {
namespace {

using pf_test::call;
using lines = std::vector<std::string>;

// The audio record's fields and a volume set's words, as the tests write and read them.
constexpr uint32_t AU_SAVED_SETS = 76, AU_DIALOG_SET = 136, AU_TONE_FLAG = 4384, AU_DEVICE = 4392;
constexpr uint32_t VS_SPEAKERS = 0, VS_WAVE = 4, VS_CD = 8, VS_BASS = 12, VS_TREBLE = 16;
constexpr uint32_t A = SH_AUDIO, FRAME = 0x2500000, CD_OBJECT = 0x2600100, CD_METHODS = 0x2600200;
constexpr uint32_t CD_PLAY = 0x41f100, CD_END = 0x41f104;
constexpr uint32_t COMBO = 156, SPEAKERS = 280, CD = 364, WAVE = 448, DEFAULTS = 700;
constexpr uint32_t TBM_GETPOS = 0x400, TBM_SETPOS = 0x405, CB_GETCOUNT = 0x146, CB_GETLBTEXT = 0x148;
constexpr uint32_t REG_SET_PATH = 0x4ac4b0, REG_CREATE = 0x4ac550, REG_CLOSE = 0x4ac590, KEY = 0x2600000;

// Game functions of other parts that the dialog only calls: answered 0 and logged.
const std::set<std::string> QUIET = {"4a8e6c", "472f74", "41f100", "41f104", "499408", "4a2ea0",
                                     "4a2ffc", "495b14", "4a2fdc", "484260"};

constexpr uint32_t PASS_FN = 0x41f000, WINDOW_DISPATCH = 0x4a7154, BRUSH_SET = 0x4a4180, WIDGET_NAVIGATE = 0x4a798c;
uint64_t pass_on_message(const uint32_t*, int) { return 2; }

uint32_t send(uint32_t hwnd, uint32_t message, uint32_t wparam = 0, uint32_t lparam = 0)
{
    return call(rt_import_slot("SendMessageA"), {hwnd, message, wparam, lparam});
}

struct Dialog : pf_test::Platform {
    kit::call_log log;
    rt_callbacks cb{};
    // The script of the dialog's loop: the pass (0 first) and what it does there.
    uint32_t pass = 0;
    std::function<void(uint32_t)> on_poll = [](uint32_t) {};
    std::function<uint32_t(uint32_t)> first_key = [](uint32_t) { return 0u; };
    std::function<uint32_t(uint32_t, uint32_t)> action = [](uint32_t, uint32_t) { return 0u; };
    // Lines of the loop's calls, each with the pass it came in.
    std::vector<std::pair<uint32_t, std::string>> during;

    void SetUp() override
    {
        env.set("KX5_SCALE", "1");
        mkgame::pe_builder pe = pf_test::platform_image();
        en_test::add_widgets(pe); // the controls' classes and the imports they call
        ASSERT_NO_FATAL_FAILURE(start(pe));
        call(REG_SET_PATH, {KEY, 0});
        call(REG_CREATE, {KEY, 0x80000002, 0});
        call(REG_CLOSE, {KEY});
        mixer_set_volume(MIXER_SPEAKERS, 0xc000, 0xc000);
        mixer_set_volume(MIXER_WAVE, 0x8000, 0x8000);
        mixer_set_volume(MIXER_CD, 0x4000, 0x4000);
        rt_bind(PASS_FN, pass_on_message, "test_pass");
        // The widget classes as the game's data fills them: every slot not
        // handled passes the message on to the control, and each window's
        // messages go through the engine's dispatch.
        const std::pair<uint32_t, uint32_t> tables[] = {{0x4e5970, 200},         {0x4e5bd0, 216},
                                                        {WG_TEXT_BUTTON_CLASS, 240}, {WG_PICTURE_BUTTON_CLASS, 228},
                                                        {WG_BASE_CLASS, 216},    {EN_BASE_CLASS, 188}};
        for (auto [table, size] : tables) {
            for (uint32_t n = 0; n < size; n += 4)
                g_wr32(table + n, PASS_FN);
            g_wr32(table + 8, WINDOW_DISPATCH);
        }
        g_wr32(WG_BASE_CLASS + 184, BRUSH_SET);
        for (uint32_t table : {0x4e5970u, 0x4e5bd0u}) // the sliders and the combo box follow the links
            g_wr32(table + 44, WIDGET_NAVIGATE);
        g_wr32(EN_WINDOW_INSTANCE, 0x400000);
        call(0x485ebc, {A, 1}); // the record as the game's initialisers build it
        call(0x486870, {A});    // the start-up's audio settings: a first start
        g_wr32(0x626014, CD_OBJECT);
        g_wr32(CD_OBJECT + 8, CD_METHODS);
        g_wr32(CD_METHODS + 4, CD_PLAY);
        g_wr32(CD_METHODS + 8, CD_END);
        cb = log.callbacks(FRAME);
        log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (pass > 0)
                during.push_back({pass - 1, log.lines.back()});
            if (QUIET.count(name))
                return 0;
            if (name == "4877e4")
                return run_audio_dialog(&cb, w[0]);
            if (name == "493748") {
                const uint32_t p = pass++;
                on_poll(p);
                return 0;
            }
            if (name == "489078")
                return audio_settings_ctor(&cb, w[0]);
            if (name == "4a2068")
                return first_key(pass - 1);
            if (name == "4936ac")
                return action(pass - 1, w[0]);
            return kit::call_log::pass_on(name, w);
        };
    }
    uint32_t window(uint32_t member) { return g_rd32(A + member); }
    lines named(const std::string& prefix) const { return log.starting(prefix); }
    // The loop's calls of a name, each with the pass it came in.
    std::vector<std::pair<uint32_t, std::string>> in_loop(const std::string& prefix) const
    {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const auto& d : during)
            if (d.second.rfind(prefix, 0) == 0)
                out.push_back(d);
        return out;
    }
    std::string value(const std::string& name, uint32_t type)
    {
        const std::string text = kit::read_file(env.settings + "/registry.txt"),
                          head = "\t" + name + "\t" + std::to_string(type) + "\t";
        const size_t at = text.find(head);
        return at == std::string::npos ? "" : text.substr(at + head.size(), text.find('\n', at) - at - head.size());
    }
};

TEST_F(Dialog, BuildsTheDeviceListAndFiveStopsOnAMixerWithoutToneControls)
{
    std::string device;
    uint32_t count = 0, speakers_position = 0;
    action = [&](uint32_t, uint32_t a) -> uint32_t {
        if (a != 20)
            return 0;
        count = send(window(COMBO), CB_GETCOUNT);
        char name[64] = {};
        const uint32_t buffer = str(std::string(63, ' '));
        send(window(COMBO), CB_GETLBTEXT, 0, buffer);
        g_read(buffer, name, 63);
        device = name;
        speakers_position = send(window(SPEAKERS), TBM_GETPOS);
        return 1;
    };
    EXPECT_EQ(audio_config_screen(&cb, A), 1u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(device, "Pellvane Mixer");
    EXPECT_EQ(speakers_position, 0xc000u / 10);
    EXPECT_EQ(named("4a6648").size(), 3u); // speakers, CD and wave: no tone sliders
    const lines links = named("4a70ac");
    EXPECT_EQ(links, (lines{kit::call_line("4a70ac", {A + COMBO, A + DEFAULTS, A + SPEAKERS, 0, 0, A + DEFAULTS,
                                                      A + SPEAKERS}),
                            kit::call_line("4a70ac", {A + SPEAKERS, A + COMBO, A + WAVE, 0, 0, A + COMBO, A + WAVE}),
                            kit::call_line("4a70ac", {A + WAVE, A + SPEAKERS, A + CD, 0, 0, A + SPEAKERS, A + CD}),
                            kit::call_line("4a70ac", {A + CD, A + WAVE, A + DEFAULTS, 0, 0, A + WAVE, A + DEFAULTS}),
                            kit::call_line("4a70ac", {A + DEFAULTS, A + CD, A + COMBO, A + CD, A + COMBO, A + CD,
                                                      A + COMBO})}));
    lines released;
    for (uint32_t at : {COMBO, SPEAKERS, CD, WAVE, DEFAULTS, 1164u, 1624u, 2084u, 2544u, 3464u, 3004u})
        released.push_back(kit::call_line("4a4104", {A + at}));
    EXPECT_EQ(named("4a4104"), released);
    EXPECT_EQ(named("41f1"), (lines{kit::call_line("41f100", {CD_OBJECT, 5}), kit::call_line("41f104", {CD_OBJECT, 0})}));
    EXPECT_EQ(log.lines.back(), kit::call_line("484260", {27}));
}

TEST_F(Dialog, TheLoopWritesBackEvery202PassesAndEnterOnDefaultsDoesNotEndIt)
{
    uint32_t speakers = 0;
    on_poll = [&](uint32_t p) {
        if (p == 100) {
            speakers = send(window(SPEAKERS), TBM_GETPOS) + 1;
            send(window(SPEAKERS), TBM_SETPOS, 1, speakers);
        }
        if (p == 450)
            call(0x4a6f80, {A + DEFAULTS});
        if (p == 460)
            call(0x4a6f80, {A + WAVE});
    };
    first_key = [](uint32_t p) { return p == 455 || p == 465 ? 0x1cu : 0u; };
    audio_config_screen(&cb, A);
    EXPECT_EQ(pass, 466u);
    std::vector<uint32_t> sets;
    for (const auto& d : in_loop("489340"))
        sets.push_back(d.first);
    EXPECT_EQ(sets, (std::vector<uint32_t>{201, 201, 201, 403, 403, 403}));
    // The first write-back also rounds the wave and CD volumes to the sliders' steps.
    const auto sounds = in_loop("484260");
    std::vector<uint32_t> at;
    for (const auto& s : sounds)
        at.push_back(s.first);
    EXPECT_EQ(at, (std::vector<uint32_t>{0, 201, 201, 201, 450, 460, 465, 465})); // OK, then leaving
    const uint32_t want[5] = {10 * speakers, 58980, 39320, 0, 0};
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(g_rd32(A + AU_SAVED_SETS + 4 * i), want[i]) << i;
        EXPECT_EQ(g_rd32(A + AU_DIALOG_SET + 4 * i), want[i]) << i;
    }
    EXPECT_EQ(mixer_volume(MIXER_SPEAKERS, 1), 10 * speakers);
    char bytes[9];
    snprintf(bytes, sizeof bytes, "%02x%02x%02x%02x", (10 * speakers) & 0xff, (10 * speakers) >> 8 & 0xff, 0, 0);
    EXPECT_EQ(value("VolumeSets", 3).substr(0, 8), bytes);
    EXPECT_EQ(log.lines.back(), kit::call_line("484260", {27}));
}

TEST_F(Dialog, DefaultsSetTheSlidersAndAnOkByControlActionSoundsTwice)
{
    on_poll = [&](uint32_t p) {
        if (p == 5) {
            const uint32_t w = A; // what the Defaults button's click runs
            cb.call(cb.user, 0x489078, &w, 1);
        }
    };
    uint32_t wave = 0, cd = 0;
    action = [&](uint32_t p, uint32_t a) -> uint32_t {
        if (p != 6 || a != 21)
            return 0;
        wave = send(window(WAVE), TBM_GETPOS);
        cd = send(window(CD), TBM_GETPOS);
        return 1;
    };
    g_wr32(A + AU_SAVED_SETS + VS_WAVE, 1000);
    g_wr32(A + AU_SAVED_SETS + VS_CD, 2000);
    audio_config_screen(&cb, A);
    EXPECT_EQ(wave, 58982u / 10);
    EXPECT_EQ(cd, 39321u / 10);
    EXPECT_EQ(g_rd32(A + AU_SAVED_SETS + VS_WAVE), 58982u);
    EXPECT_EQ(g_rd32(A + AU_SAVED_SETS + VS_CD), 39321u);
    const std::vector<std::pair<uint32_t, std::string>> sounds = {
        {0, kit::call_line("484260", {28})}, {5, kit::call_line("484260", {29})},
        {6, kit::call_line("484260", {29})}, {6, kit::call_line("484260", {30})}, {6, kit::call_line("484260", {27})}};
    EXPECT_EQ(in_loop("484260"), sounds);
}

TEST_F(Dialog, ItsControlsStandOverTheGamePicture)
{
    const std::string shot = env.root.file("audio.bmp");
    ASSERT_TRUE(mkgame::write_vga_font(data.file("VGA8X8.FNT"))); // the controls' text
    const uint32_t message = scratch.alloc(28);
    on_poll = [&](uint32_t p) {
        // The window messages are pumped, as the engine's input poll lets them be; the controls paint then.
        while (call(rt_import_slot("PeekMessageA"), {message, 0, 0, 0, 1}) != 0)
            call(rt_import_slot("DispatchMessageA"), {message});
        if (p != 3)
            return;
        const uint32_t pixels = scratch.alloc(640 * 480 * 2);
        for (uint32_t i = 0; i < 640 * 480; i++)
            g_wr16(pixels + 2 * i, 0x07E0); // the game's picture: green
        dx_sdl_present(pixels, 640, 480, 1280);
        EXPECT_EQ(dx_sdl_screenshot(shot.c_str()), 0);
    };
    action = [](uint32_t p, uint32_t a) { return p == 4 && a == 20 ? 1u : 0u; };
    audio_config_screen(&cb, A);
    const kit::bmp b = kit::read_bmp(shot);
    ASSERT_EQ(b.width, 640);
    ASSERT_EQ(b.height, 480);
    const uint32_t green = b.rgb(5, 5);
    EXPECT_EQ(green & 0xFF00FF, 0u);
    EXPECT_NE(green, 0u);
    // The combo box and the three sliders at x 362 .. 566; the game around them.
    for (uint32_t y : {130u, 179u, 222u, 265u})
        EXPECT_NE(b.rgb(464, int(y)), green) << y;
    EXPECT_EQ(b.rgb(600, 179), green);
    EXPECT_EQ(b.rgb(464, 300), green); // no tone sliders on this mixer
}

// A speakers line with bass and treble: five sliders, the tone links, and the
// tone values read through the line's controls.
TEST_F(Dialog, AMixerWithToneControlsGetsTheBassAndTrebleSliders)
{
    const uint32_t TREBLE = 532, BASS = 616;
    log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (QUIET.count(name) || name == "486bb4")
            return 0;
        if (name == "48859c") // the slider read, with its mixer calls answered here
            return read_audio_sliders(&cb, w[0]);
        if (name == "4877e4") // the loop is the other tests'
            return 0;
        if (name == "mixerGetLineControlsA" && g_rd32(w[1] + 8) != MIX_VOLUME) {
            g_wr32(g_rd32(w[1] + 20) + 4, g_rd32(w[1] + 8)); // the control's id is its type
            return 0;
        }
        if (name == "mixerGetControlDetailsA" && (g_rd32(w[1] + 4) >> 16) == 0x5003) {
            g_wr32(g_rd32(w[1] + 20), g_rd32(w[1] + 4) == MIX_BASS ? 1230 : 4560);
            return 0;
        }
        return kit::call_log::pass_on(name, w);
    };
    g_wr32(A + AU_TONE_FLAG, 1);
    // The tone controls' mixer records stay inside the frame handed over.
    g_fill(FRAME - 2048, 0x5c, 2048);
    audio_config_screen(&cb, A);
    EXPECT_EQ(kit::guest_bytes(FRAME - 2048, 2048), std::string(2048, '\x5c'));
    EXPECT_EQ(g_rd32(A + AU_TONE_FLAG), 1u);
    EXPECT_EQ(named("4a6648").size(), 5u);
    const lines links = named("4a70ac");
    ASSERT_EQ(links.size(), 9u);
    EXPECT_EQ(links[6], kit::call_line("4a70ac", {A + BASS, A + CD, A + TREBLE, 0, 0, A + CD, A + TREBLE}));
    EXPECT_EQ(links[7], kit::call_line("4a70ac", {A + TREBLE, A + BASS, A + DEFAULTS, A + BASS, A + DEFAULTS,
                                                  A + BASS, A + DEFAULTS}));
    EXPECT_EQ(g_rd32(A + AU_DIALOG_SET + VS_BASS), 1230u);
    EXPECT_EQ(g_rd32(A + AU_DIALOG_SET + VS_TREBLE), 4560u);
    EXPECT_EQ(log.starting(kit::call_line("4a6830", {A + BASS, 1, 123})).size(), 1u);
    EXPECT_EQ(log.starting(kit::call_line("4a6830", {A + TREBLE, 1, 456})).size(), 1u);
    for (uint32_t at : {TREBLE, BASS})
        EXPECT_EQ(log.starting(kit::call_line("4a4104", {A + at})).size(), 1u);
}

// The seven picture labels: member, id, kind, y, width, the normal and lit
// pictures and the click handler; each at x 27, 33 high, over an empty text,
// under the record's parent window.
TEST_F(Dialog, TheSevenLabelsTakeTheirPlacesPicturesAndHandlers)
{
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        if (QUIET.count(name) || name == "4877e4") // the loop is the other tests'
            return 0;
        return kit::call_log::pass_on(name, w);
    };
    audio_config_screen(&cb, A);
    const struct {
        uint32_t at, id, kind, y, width, normal, lit, handler;
    } rows[] = {
        {1164, 101, 3, 120, 202, 225, 224, 0x4899a0}, {1624, 102, 3, 163, 252, 221, 220, 0x4899a0},
        {2544, 103, 3, 206, 252, 219, 218, 0x4899a0}, {2084, 104, 3, 249, 184, 217, 216, 0x4899a0},
        {3464, 105, 3, 292, 95, 215, 214, 0x4899a0},  {3004, 106, 3, 335, 124, 227, 226, 0x4899a0},
        {700, 107, 1, 378, 242, 223, 222, 0x489990},
    };
    // The calls of a function on a member, whatever their other words.
    const auto on = [this](const char* function, uint32_t member) {
        std::string prefix = kit::call_line(function, {member});
        prefix.back() = ',';
        return named(prefix).size();
    };
    const lines made = named("4a4a24");
    ASSERT_EQ(made.size(), 7u);
    for (size_t i = 0; i < 7; i++) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.id);
        const std::vector<uint32_t> w = kit::call_words(made[i]);
        ASSERT_EQ(w.size(), 9u);
        EXPECT_EQ(w, (std::vector<uint32_t>{A + r.at, window(0), r.id, w[3], r.kind, 27, r.y, r.width, 33}));
        EXPECT_EQ(g_rd8(w[3]), 0u); // the empty text
        if (r.kind == 3) {
            EXPECT_EQ(named(kit::call_line("4a4c00", {A + r.at, r.normal, r.lit, r.lit})).size(), 1u);
            EXPECT_EQ(named(kit::call_line("4a4d68", {A + r.at, r.normal, r.lit, r.lit})).size(), 1u);
            EXPECT_EQ(on("4a4bdc", A + r.at), 0u);
        } else {
            EXPECT_EQ(named(kit::call_line("4a4bdc", {A + r.at, r.normal, r.lit, r.lit, 0})).size(), 1u);
            EXPECT_EQ(on("4a4c00", A + r.at), 0u);
        }
        EXPECT_EQ(named(kit::call_line("4a4458", {A + r.at, A, r.handler, 0, 0})).size(), 1u);
        EXPECT_EQ(named(kit::call_line("4a6ee4", {A + r.at, 5})).size(), 1u); // shown
    }
}

// The picture label's destructor: its sixteen holders, then the label; the
// array form frees only its block.
TEST_F(Dialog, ALabelGoesWithItsHolders)
{
    constexpr uint32_t L = 0x2300000;
    log.answer = [](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        return name == "4a9ff8" ? w[0] - 4 : 0;
    };
    for (uint32_t flags : {2u, 0u}) {
        log.lines.clear();
        EXPECT_EQ(audio_dialog_destroy(&cb, L, flags), L);
        lines want;
        for (uint32_t at = 440; at >= 220; at -= 20)
            want.push_back(kit::call_line("4aa064", {L + at, 0}));
        for (uint32_t at : {168u, 148u, 128u, 108u})
            want.push_back(kit::call_line("4aa064", {L + at, 1}));
        want.push_back(kit::call_line("4a3ff4", {L, 1}));
        if (flags & 2)
            want.push_back(kit::call_line("4aa39c", {L}));
        EXPECT_EQ(log.lines, want) << flags;
    }
    log.lines.clear();
    EXPECT_EQ(audio_dialog_destroy(&cb, L, 4), L);
    EXPECT_EQ(log.lines, (lines{kit::call_line("4a9ff8", {L, 0x4e57b8}), kit::call_line("4aa018", {L - 4})}));
}

// The key script's clock: 20 ms a read, so the script frames go by as the loop pumps.
uint32_t fake_ms = 0;
uint32_t script_clock()
{
    return fake_ms += 20;
}

// Scripted keys reach the focused control through the message pump: Right
// moves the speakers slider one step, Tab follows the links to the wave slider.
TEST_F(Dialog, ScriptedKeysMoveTheSliderAndTheFocus)
{
    env.set("KX5_KEYS", "5:RIGHT:2,20:TAB:2");
    win32_keys_reset();
    fake_ms = 1000;
    win32_keys_clock = script_clock;
    const uint32_t message = scratch.alloc(28);
    uint32_t focus_after_tab = 0, wave = 0, lit_wave = 0, lit_speakers = 0;
    on_poll = [&](uint32_t p) {
        while (call(rt_import_slot("PeekMessageA"), {message, 0, 0, 0, 1}) != 0)
            call(rt_import_slot("DispatchMessageA"), {message});
        if (p == 150) {
            focus_after_tab = call(rt_import_slot("GetFocus"));
            wave = window(WAVE);
            lit_wave = call(0x4a4a78, {A + 2544}); // the labels' highlight
            lit_speakers = call(0x4a4a78, {A + 1624});
        }
    };
    action = [](uint32_t p, uint32_t a) { return p == 250 && a == 20 ? 1u : 0u; };
    const uint32_t before = g_rd32(A + AU_SAVED_SETS + VS_SPEAKERS);
    const auto clock = win32_keys_clock;
    audio_config_screen(&cb, A);
    win32_keys_clock = clock;
    env.set("KX5_KEYS", "");
    win32_keys_reset();
    EXPECT_NE(wave, 0u);
    EXPECT_EQ(focus_after_tab, wave);
    EXPECT_EQ(g_rd32(A + AU_SAVED_SETS + VS_SPEAKERS), 10 * (before / 10 + 1));
    // The focus moved twice: onto the speakers at the start, then onto the wave slider, whose label lights.
    EXPECT_EQ(named("4880d8").size(), 2u);
    EXPECT_EQ(lit_wave, 1u);
    EXPECT_EQ(lit_speakers, 0u);
}

// The combo box's handler: the device chosen takes the sliders at once; a
// combo box error, or an index past the saved sets, keeps the device.
TEST_F(Dialog, AChosenDeviceTakesTheSlidersAndAComboBoxErrorKeepsTheDevice)
{
    const struct {
        uint32_t chosen, devices, before, after;
        bool sound;
    } rows[] = {
        {1, 2, 0, 1, true},
        {0, 1, 0, 0, false},
        {0xffffffff, 1, 0, 0, false},
        {0xffffffff, 2, 1, 1, false},
        {3, 4, 1, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.chosen);
        log.lines.clear();
        log.answer = [&](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
            if (name == "4a5bf0")
                return r.chosen;
            if (name == "mixerGetNumDevs")
                return r.devices;
            if (name == "4a6710")
                return (w[0] - A) / 4; // each trackbar's position from its member
            return 0;
        };
        g_wr32(A + AU_DEVICE, r.before);
        g_wr32(A + AU_TONE_FLAG, 0);
        const uint32_t saved = g_rd32(A + AU_SAVED_SETS);
        audio_apply_sliders(&cb, A, A + COMBO);
        EXPECT_EQ(g_rd32(A + AU_DEVICE), r.after);
        EXPECT_EQ(named("484260").size(), r.sound ? 1u : 0u);
        EXPECT_EQ(named("489340"), (lines{kit::call_line("489340", {A, 4, 10 * (SPEAKERS / 4)}),
                                          kit::call_line("489340", {A, 0x1005, 10 * (CD / 4)}),
                                          kit::call_line("489340", {A, 0x1008, 10 * (WAVE / 4)})}));
        EXPECT_EQ(g_rd32(A + AU_SAVED_SETS), saved);
    }
}

} // namespace
} // namespace audio_dialog_test
