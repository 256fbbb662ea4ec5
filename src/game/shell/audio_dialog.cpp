// The audio settings dialog: the mixer device, the master, wave and CD
// volumes and the tone controls as emulated controls over the game picture,
// run by its own loop until the player confirms.
#include "host/runtime/game_functions.h"
#include "game/engine/calls.h"
#include "game/engine/mixer.h"
#include "game/engine/widgets.h"
#include "game/platform/cd_music.h"
#include "game/shell/game_flow.h"
#include "game/shell/audio_volumes.h"
#include "game/shell/engine_screens.h"
#include "game/shell/services.h"

namespace {

constexpr uint32_t BACKGROUND = 0x9f6cd8,
                   T_BACKGROUND = 0x4e2d31, LABEL_ARRAY = 0x4e57b8;
constexpr uint32_t H_FOCUS = 0x4899a0, H_DEFAULTS = 0x489990, H_COMBO = 0x489980;
// Members of the audio record.
constexpr uint32_t COMBO = 156, SPEAKERS = 280, CD = 364, WAVE = 448, TREBLE = 532, BASS = 616, DEFAULTS = 700;
// The labels lie 460 bytes apart and the sliders 84; each offset is added to the record's address
// r to reach the control itself.
constexpr uint32_t L_COMBO = 1164, L_SPEAKERS = 1624, L_CD = 2084, L_WAVE = 2544, L_TREBLE = 3004, L_BASS = 3464;
// The work area: the background's path, the mixer caps (name at +8), an empty text.
constexpr uint32_t W_CAPS = 300, CAPS_SIZE = 48, CAPS_NAME = 8, W_EMPTY = 400;
constexpr uint32_t SOUND_LEAVE = 27, SOUND_MOVE = 28, SOUND_OK = 29, SOUND_ACTION_OK = 30;
// WRITE_BACK_PASS is compared with a counter that starts at 0, so the sliders are written back on
// the 202nd pass of the dialog's loop, and again 202 passes later.
constexpr uint32_t KEY_ENTER = 0x1c, ACTION_OK_A = 20, ACTION_OK_B = 21, WRITE_BACK_PASS = 201;
// A slider holds a tenth of a mixer volume: 0 to 65535 becomes 0 to 6553. Code that reads a slider
// multiplies by 10 and code that sets one divides by 10.
constexpr uint32_t COMBO_STYLE = 0x10000003, TRACKBAR_STYLE = 0x10010005, SLIDER_MAX = 6553, SLIDER_STEP = 655;
constexpr uint32_t CB_ERR = 0xffffffff;

struct label_row {
    uint32_t at, id, kind, y, width, normal, lit, handler;
};
// The last row is the defaults button, not the label of another control. It has its own kind and
// handler, is released with the controls, and is left out of the lists that highlight labels.
constexpr label_row LABELS[] = {
    {L_COMBO, 101, 3, 120, 202, 225, 224, H_FOCUS},   {L_SPEAKERS, 102, 3, 163, 252, 221, 220, H_FOCUS},
    {L_WAVE, 103, 3, 206, 252, 219, 218, H_FOCUS},    {L_CD, 104, 3, 249, 184, 217, 216, H_FOCUS},
    {L_BASS, 105, 3, 292, 95, 215, 214, H_FOCUS},     {L_TREBLE, 106, 3, 335, 124, 227, 226, H_FOCUS},
    {DEFAULTS, 107, 1, 378, 242, 223, 222, H_DEFAULTS},
};

// A volume of the dialog set.
using volume = guest::ref<uint32_t> (volume_set::*)() const;
// A volume line of the mixer: its slider, its word in the dialog set and its component type.
struct line_row {
    uint32_t trackbar;
    // An accessor rather than an address, so the same row serves whichever record the dialog is
    // given.
    volume word;
    uint32_t component;
};
constexpr line_row LINES[3] = {{SPEAKERS, &volume_set::speakers, MIX_SPEAKERS},
                               {CD, &volume_set::cd, MIX_CD},
                               {WAVE, &volume_set::wave, MIX_WAVE}};
struct tone_row {
    uint32_t trackbar;
    volume word;
    uint32_t type;
};
// These go through speaker_set and speaker_get with a control type, whereas LINES go through
// mixer_set and mixer_get with a component type, so the two tables cannot be merged as they stand.
constexpr tone_row TONES[2] = {{BASS, &volume_set::bass, MIX_BASS}, {TREBLE, &volume_set::treble, MIX_TREBLE}};

guest::ref<uint32_t> dialog_word(uint32_t r, volume word)
{
    // The accessor gives a reference into the guest record, so assigning to the result changes the
    // dialog set itself.
    return (audio_record{r}.dialog_set().*word)();
}

// The controls in the order the focus is looked for, each with its label.
constexpr uint32_t FOCUS_PAIRS[6][2] = {{COMBO, L_COMBO}, {SPEAKERS, L_SPEAKERS}, {WAVE, L_WAVE},
                                        {CD, L_CD},       {BASS, L_BASS},         {TREBLE, L_TREBLE}};

// A failed speaker_set clears this flag while the dialog runs, so the answer can change between
// two calls.
bool tone(uint32_t r)
{
    return audio_record{r}.tone_controls() != 0;
}

void sound(const rt_callbacks* cb, uint32_t n)
{
    en_call(cb, gf::overlay_draw, n);
}

// The tone controls' mixer records go above the dialog's own work area.
rt_callbacks tone_area(const rt_callbacks* cb)
{
    rt_callbacks t = *cb;
    t.frame = cb->frame + 1024;
    return t;
}

// The saved set of the current device; an id outside the sets is device 0's.
volume_set saved_set(uint32_t r)
{
    const uint32_t id = audio_record{r}.device();
    return audio_record{r}.saved_set(id < AU_SAVED_COUNT ? id : 0);
}

void copy_set(volume_set to, volume_set from)
{
    for (uint32_t i = 0; i < 5; i++)
        to.words()[i] = from.words()[i];
}

void cd_music(const rt_callbacks* cb, uint32_t method, uint32_t word)
{
    const uint32_t object = shell_cd_music;
    // The object's address goes first, as the method's own object, and the entry comes from the
    // table that object points to; shell_cd_music must therefore already hold an object.
    en_call_at(cb, method_table{music_cd{object}.methods()}[method], {object, word});
}

struct bar {
    uint32_t at, id, y;
};

void trackbars(const rt_callbacks* cb, uint32_t r, std::initializer_list<bar> bars)
{
    // Each step runs over the whole list before the next one starts. Creation has to come first,
    // since the range, tick and page calls work on the created controls.
    for (const bar& b : bars)
        en_call(cb, gf::create_trackbar, r + b.at, audio_record{r}.parent().get(), b.id, TRACKBAR_STYLE, 362, b.y, 204,
                33);
    for (const bar& b : bars)
        en_call(cb, gf::trackbar_range, r + b.at, 0, SLIDER_MAX, 0);
    for (const bar& b : bars)
        en_call(cb, gf::trackbar_ticks, r + b.at, SLIDER_STEP, 0);
    for (const bar& b : bars)
        en_call(cb, gf::trackbar_page, r + b.at, SLIDER_STEP);
}

// Up, down, left, right, back-tab, tab; 0 is no link.
void links(const rt_callbacks* cb, uint32_t r, uint32_t control, uint32_t up, uint32_t down, uint32_t left,
           uint32_t right, uint32_t back, uint32_t tab)
{
    // An offset of 0 stays 0; adding r to it would link the control to the record itself.
    auto at = [r](uint32_t t) { return t ? r + t : 0; };
    en_call(cb, gf::widget_set_nav_links, r + control, at(up), at(down), at(left), at(right), at(back), at(tab));
}

// Joins the controls in a ring without the tone sliders: device list, speakers, wave, CD, defaults
// and back to the list. Only the defaults button gets left and right links here, doubling up and
// down.
void navigation(const rt_callbacks* cb, uint32_t r)
{
    links(cb, r, COMBO, DEFAULTS, SPEAKERS, 0, 0, DEFAULTS, SPEAKERS);
    links(cb, r, SPEAKERS, COMBO, WAVE, 0, 0, COMBO, WAVE);
    links(cb, r, WAVE, SPEAKERS, CD, 0, 0, SPEAKERS, CD);
    links(cb, r, CD, WAVE, DEFAULTS, 0, 0, WAVE, DEFAULTS);
    links(cb, r, DEFAULTS, CD, COMBO, CD, COMBO, CD, COMBO);
}

// Splices bass and treble in between CD and the defaults button. It replaces the links of those
// two neighbours, so it has to run after navigation, which joins them directly.
void tone_navigation(const rt_callbacks* cb, uint32_t r)
{
    links(cb, r, CD, WAVE, BASS, 0, 0, WAVE, BASS);
    links(cb, r, BASS, CD, TREBLE, 0, 0, CD, TREBLE);
    links(cb, r, TREBLE, BASS, DEFAULTS, BASS, DEFAULTS, BASS, DEFAULTS);
    links(cb, r, DEFAULTS, TREBLE, COMBO, TREBLE, COMBO, TREBLE, COMBO);
}

// Confirms the dialog. The dialog set is copied over the current device's saved set first, because
// both the AU_APPLY_SAVED call and the registry write take their volumes from the saved sets.
// Setting dialog_done ends the loop of run_audio_dialog at its next test.
void dialog_ok(const rt_callbacks* cb, uint32_t r)
{
    const audio_record record{r};
    record.dialog_done() = 1;
    sound(cb, SOUND_OK);
    copy_set(saved_set(r), record.dialog_set());
    en_call(cb, gf::audio_apply_volume, r, AU_APPLY_SAVED);
    // The write starts at set 0 and covers the whole run of saved sets, so the other devices'
    // volumes are stored again along with the changed one.
    en_call(cb, gf::reg_write_data, record.key().address(), 0x4e2d26, record.saved_set(0).address(),
            AU_SAVED_COUNT * volume_set::size);
    record.dialog_done() = 1;
    en_call(cb, gf::picture_release, BACKGROUND);
}

// Stores ten times the slider's position as the volume, so 3276 becomes 32760. The old word is
// read before the store replaces it, and the sound plays if the two differ.
void slider_take(const rt_callbacks* cb, uint32_t r, uint32_t trackbar, volume word)
{
    const uint32_t v = 10 * en_call(cb, gf::trackbar_get, r + trackbar);
    const uint32_t old = dialog_word(r, word);
    dialog_word(r, word) = v;
    if (v != old)
        sound(cb, SOUND_MOVE);
}

// Carries the sliders to the mixer and the mixer's answer back into the dialog set, which so ends
// up with the level the mixer reports rather than the one asked for. The sliders are not moved
// here.
void write_back(const rt_callbacks* cb, uint32_t r)
{
    for (const line_row& l : LINES) {
        slider_take(cb, r, l.trackbar, l.word);
        en_call(cb, gf::mixer_set, r, l.component, dialog_word(r, l.word).get());
        dialog_word(r, l.word) = en_call(cb, gf::mixer_get, r, l.component);
    }
    const rt_callbacks t = tone_area(cb);
    for (const tone_row& k : TONES) {
        slider_take(cb, r, k.trackbar, k.word);
        // The flag is tested anew for each row: when bass fails, treble is not sent either.
        if (tone(r) && speaker_set(&t, r, k.type, dialog_word(r, k.word)) != 0)
            audio_record{r}.tone_controls() = 0;
        dialog_word(r, k.word) = speaker_get(&t, r, k.type);
    }
}

} // namespace

uint32_t audio_config_screen(const rt_callbacks* cb, uint32_t r)
{
    const uint32_t work = cb->frame;
    const uint32_t devices = en_win(cb, "mixerGetNumDevs");
    en_call(cb, gf::game_loop_run);
    en_call(cb, gf::sound_mgr_stop, shell_sound_bank.get());
    cd_music(cb, 1, 5);
    en_call(cb, gf::file_build_path, work, T_BACKGROUND, 1);
    en_call(cb, gf::render_set_background, BACKGROUND, work, 0);
    en_call(cb, gf::background_blit, BACKGROUND, 0, 0, 0);
    en_call(cb, gf::present_frame);
    // The dialog works on this copy, so the saved set keeps its volumes until dialog_ok copies
    // them back.
    copy_set(audio_record{r}.dialog_set(), saved_set(r));

    const ShellContext c = context(cb);
    for (const label_row& l : LABELS)
        label(&c, r, l.at, l.id, work + W_EMPTY, l.kind, l.y, l.width, l.normal, l.lit, l.handler);
    en_call(cb, gf::create_combobox, r + COMBO, audio_record{r}.parent().get(), 700, COMBO_STYLE, 362, 120, 204, 200);
    en_call(cb, gf::object_set_handler, r + COMBO, r, H_COMBO, 0);
    // Names are added in mixer order from 0, so a list index doubles as a device id: combo_set
    // takes the record's device as it is, and audio_apply_sliders stores the chosen index. Sorting
    // the list or adding another item in front would break this.
    for (uint32_t i = 0; i < devices; i++) {
        // The caps fill bytes 300 to 347 of the work area, clear of the empty text at 400. The
        // name follows two 2-byte ids and a 4-byte version, hence its place at byte 8.
        en_win(cb, "mixerGetDevCapsA", {i, work + W_CAPS, CAPS_SIZE});
        en_call(cb, gf::combo_add, r + COMBO, work + W_CAPS + CAPS_NAME);
    }
    en_call(cb, gf::combo_set, r + COMBO, audio_record{r}.device().get());
    trackbars(cb, r, {{SPEAKERS, 701, 163}, {CD, 702, 249}, {WAVE, 703, 206}});
    navigation(cb, r);
    if (tone(r)) {
        trackbars(cb, r, {{TREBLE, 704, 292}, {BASS, 705, 335}});
        tone_navigation(cb, r);
    }

    // The mixer gets the dialog set first and is then read back, so the sliders open at the levels
    // it really holds.
    en_call(cb, gf::audio_apply_volume, r, AU_APPLY_DIALOG);
    en_call(cb, gf::audio_read_sliders, r);
    en_call(cb, gf::widget_set_focus, r + SPEAKERS);
    // An earlier confirmation leaves this at 1, and run_audio_dialog would then return without a
    // single pass.
    audio_record{r}.dialog_done() = 0;
    en_call(cb, gf::audio_dialog_run, r);

    for (uint32_t at : {COMBO, SPEAKERS, CD, WAVE, DEFAULTS})
        en_call(cb, gf::control_release, r + at);
    if (tone(r))
        for (uint32_t at : {TREBLE, BASS})
            en_call(cb, gf::control_release, r + at);
    for (uint32_t at : {L_COMBO, L_SPEAKERS, L_CD, L_WAVE, L_BASS, L_TREBLE})
        en_call(cb, gf::control_release, r + at);
    cd_music(cb, 2, 0);
    sound(cb, SOUND_LEAVE);
    return 1;
}

uint32_t run_audio_dialog(const rt_callbacks* cb, uint32_t r)
{
    const audio_record record{r};
    for (uint32_t pass = 0; record.dialog_done() == 0;) {
        en_call(cb, gf::input_poll);
        // Enter does not close the dialog while the defaults button has the focus.
        if (en_call(cb, gf::first_key) == KEY_ENTER && en_win(cb, "GetFocus") != widget{r + DEFAULTS}.hwnd())
            dialog_ok(cb, r);
        // Just the low byte of the answer tells whether the action is on, so the rest is masked
        // off.
        for (uint32_t action : {ACTION_OK_A, ACTION_OK_B})
            if (en_call(cb, gf::input_check, action, 0) & 0xff) {
                dialog_ok(cb, r);
                sound(cb, SOUND_ACTION_OK);
            }
        const uint32_t focus = en_win(cb, "GetFocus");
        // Once a confirmation has set dialog_done in this pass, a focus change is ignored.
        if (focus != record.focus() && record.dialog_done() != 1) {
            sound(cb, SOUND_MOVE);
            // Stored before the call because set_audio_labels picks the label by this field; it
            // also keeps the sound from repeating on the next pass.
            record.focus() = focus;
            en_call(cb, gf::audio_labels, r);
        }
        if (pass == WRITE_BACK_PASS) {
            write_back(cb, r);
            pass = 0;
        } else {
            pass++;
        }
    }
    return 0;
}

// Turns the highlights off, then lights the label whose control owns the focus window. The
// defaults button is not in FOCUS_PAIRS, so no label is lit while it has the focus.
uint32_t set_audio_labels(const rt_callbacks* cb, uint32_t r)
{
    for (uint32_t at : {L_COMBO, L_SPEAKERS, L_CD, L_WAVE, L_BASS, L_TREBLE})
        en_call(cb, gf::widget_highlight, r + at, 0);
    const uint32_t focus = audio_record{r}.focus();
    for (const auto& p : FOCUS_PAIRS)
        if (widget{r + p[0]}.hwnd() == focus) {
            en_call(cb, gf::widget_highlight, r + p[1], 1);
            break;
        }
    return 0;
}

uint32_t audio_apply_sliders(const rt_callbacks* cb, uint32_t r, uint32_t combo)
{
    // A combo box without a selection answers CB_ERR: that, or an index past
    // the saved sets, keeps the device the dialog has.
    const uint32_t chosen = en_call(cb, gf::combo_get, combo);
    const uint32_t devices = en_win(cb, "mixerGetNumDevs");
    // With two mixers and device 0 current, index 1 is taken, 2 fails the device count, and 0
    // changes nothing and makes no sound.
    if (chosen != CB_ERR && chosen < AU_SAVED_COUNT && chosen < devices && chosen != audio_record{r}.device()) {
        // Stored before the sliders are sent, because the calls below are given the record and no
        // device id.
        audio_record{r}.device() = chosen;
        sound(cb, SOUND_MOVE);
    }
    // Positions go straight to the mixer and the dialog set is left alone; write_back brings the
    // set up to date.
    for (const line_row& l : LINES)
        en_call(cb, gf::mixer_set, r, l.component, 10 * en_call(cb, gf::trackbar_get, r + l.trackbar));
    if (tone(r)) {
        const rt_callbacks t = tone_area(cb);
        for (const tone_row& k : TONES)
            if (speaker_set(&t, r, k.type, 10 * en_call(cb, gf::trackbar_get, r + k.trackbar)) != 0)
                audio_record{r}.tone_controls() = 0;
    }
    return 0;
}

// The way back from mixer to dialog word to slider. The division drops the last digit: 58982 puts
// the slider at 5898, which slider_take would read as 58980.
uint32_t read_audio_sliders(const rt_callbacks* cb, uint32_t r)
{
    for (const line_row& l : LINES) {
        dialog_word(r, l.word) = en_call(cb, gf::mixer_get, r, l.component);
        en_call(cb, gf::trackbar_set, r + l.trackbar, 1, dialog_word(r, l.word) / 10);
    }
    if (tone(r)) {
        const rt_callbacks t = tone_area(cb);
        for (const tone_row& k : TONES) {
            dialog_word(r, k.word) = speaker_get(&t, r, k.type);
            en_call(cb, gf::trackbar_set, r + k.trackbar, 1, dialog_word(r, k.word) / 10);
        }
    }
    return 0;
}

uint32_t audio_dialog_destroy(const rt_callbacks* cb, uint32_t l, uint32_t flags)
{
    // For an array, the address that block_header gives is what gets freed, not l, and flag 2 is
    // not looked at.
    if (flags & 4) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, l, LABEL_ARRAY));
        return l;
    }
    // Twelve offsets, 440 down to 220, then four more with a different last argument, all released
    // before the widget that holds them is destroyed.
    for (uint32_t at = 440; at >= 220; at -= 20)
        en_call(cb, gf::gdi_free, l + at, 0);
    for (uint32_t at : {168u, 148u, 128u, 108u})
        en_call(cb, gf::gdi_free, l + at, 1);
    en_call(cb, gf::widget_destroy, l, 1);
    // Comes last, since the calls above still use the memory at l.
    if (flags & 2)
        en_call(cb, gf::object_delete, l);
    return l;
}
