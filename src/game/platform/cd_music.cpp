/*
 * Plays CD audio through Windows MCI commands and offers it to the game as a music object. A
 * command goes through an error-handling loop to a dispatcher, which sends it to the open device.
 * The CD record holds what the commands share: the open flag, device id, track range, saved volume
 * and monitor thread. Play and resume start that thread, which polls the drive and restarts or
 * resumes the music; pause and stop must end it first. The end track is exclusive, and the music
 * object's methods drive the one CD record at PF_CD.
 */
#include "game/platform/cd_music.h"
#include "host/media/media_service.h"
#include "host/win32/winmm/winmm_records.h"

#include "game/engine/calls.h"
#include "game/platform/surfaces.h"
#include "host/dx/dx_service.h"
#include "host/runtime/game_functions.h"

namespace {

constexpr uint32_t MCI_SET_DOOR_OPEN = 0x100, MCI_SET_DOOR_CLOSED = 0x200, MCI_OPEN_SHAREABLE = 0x100;
// The message box result for its Retry button.
constexpr uint32_t RETRY = 4;
constexpr uint32_t AUX_CD = 1, AUX_INPUT = 2; // AUXCAPS technologies
// The command frame: the status block {callback, return, item, track}, the
// play block {callback, from, to} (the open block's element name there too),
// the error text and the aux capabilities.
// The scratch frame: the parameter blocks of the commands (the open's at the
// start, its element name where the play's block goes), the error text, and
// the auxiliary device's caps over the text's end. Each use takes one.
struct cd_frame : guest::record<cd_frame, 192> {
    using record::record;
    auto status() const { return block<MCI_STATUS_PARMS, 0>(); }
    auto open() const { return block<MCI_OPEN_PARMS, 0>(); }
    auto play() const { return block<MCI_PLAY_PARMS, 32>(); }
    auto element() const { return fields<char, 32, 32>(); }
    auto set() const { return block<MCI_SET_PARMS, 64>(); }
    auto text() const { return fields<char, 64, 128>(); }
    auto aux_caps() const { return block<AUXCAPS, 128>(); }
};

bool is_open(uint32_t cd) { return cd_audio(cd).open() != 0; }

// Uses the device id that cd_open stored, so it has a meaning only once an open has succeeded.
uint32_t send(const rt_callbacks* cb, uint32_t cd, uint32_t command, uint32_t flags, uint32_t block)
{
    return en_win(cb, "mciSendCommandA", {cd_audio(cd).device(), command, flags, block});
}

// The mode into *mode on success; the MCI result.
uint32_t status_item(const rt_callbacks* cb, uint32_t cd, uint32_t item, uint32_t* value)
{
    // The out value is written only on success, so callers set it to a default first.
    const MCI_STATUS_PARMS block = cd_frame(cb->frame).status();
    g_fill(block.address(), 0, MCI_STATUS_PARMS::size);
    block.dwItem() = item;
    const uint32_t e = send(cb, cd, MCI_STATUS, MCI_STATUS_ITEM, block.address());
    if (e == 0)
        *value = block.dwReturn();
    return e;
}

// Clearing the handle is what lets start_monitor create a new thread later.
void end_monitor(const rt_callbacks* cb, uint32_t cd)
{
    if (const uint32_t thread = cd_audio(cd).monitor())
        en_win(cb, "TerminateThread", {thread, 0});
    cd_audio(cd).monitor() = 0;
}

// Keeps to one thread per CD: a second play while the first is watched changes the music but not
// the monitor.
void start_monitor(const rt_callbacks* cb, uint32_t cd)
{
    if (cd_audio(cd).monitor())
        return;
    cd_audio(cd).monitor() = en_win(cb, "CreateThread", {0, 0, PF_CD_MONITOR, 0, 0, cd_audio(cd).monitor_id().address()});
}

// One command, without the error path.
uint32_t run(const rt_callbacks* cb, uint32_t cd, uint32_t kind, uint32_t preset, bool* done)
{
    // One 12-byte parameter block for every command here (play, seek, set, generic).
    const uint32_t play = cd_frame(cb->frame).play().address();
    uint32_t mode = 0, e = 0;
    switch (kind) {
    case CDC_OPEN:
        return cd_open(cb, cd, en_call(cb, gf::cd_drive_letter));
    case CDC_PLAY:
        return cd_play(cb, cd);
    // Resume gives no start position, so play goes on from where the disc stands. Just the end is
    // repeated: with tracks 3 to 4 it stops at the start of track 4. The opening range of 1 to -1
    // fails the test and runs to the disc's end.
    case CDC_RESUME: {
        g_fill(play, 0, 12);
        uint32_t flags = 0;
        if (cd_audio(cd).first_track() < cd_audio(cd).end_track()) {
            flags = MCI_TO;
            MCI_PLAY_PARMS(play).dwTo() = uint32_t(cd_audio(cd).end_track()) & 0xff;
        }
        e = send(cb, cd, MCI_PLAY, flags, play);
        // Pausing ended the monitor, so it has to be started again here.
        if (e == 0)
            start_monitor(cb, cd);
        return e;
    }
    case CDC_PAUSE:
        // The monitor goes first because it resumes a paused disc; left running, it would undo the
        // pause at its next poll.
        end_monitor(cb, cd);
        e = status_item(cb, cd, MCI_STATUS_MODE, &mode);
        if (e != 0)
            return e;
        // A stopped disc has nothing to pause, and this counts as success.
        if (mode == MCI_MODE_STOP) {
            *done = true;
            return 0;
        }
        g_fill(play, 0, 12);
        return send(cb, cd, MCI_PAUSE, 0, play);
    case CDC_STOP:
        // As with pause, a live monitor would take the stop for the end of the music and start it
        // again.
        end_monitor(cb, cd);
        g_fill(play, 0, 12);
        return send(cb, cd, MCI_STOP, 0, play);
    case CDC_SEEK:
        g_fill(play, 0, 12);
        MCI_SEEK_PARMS(play).dwTo() = uint32_t(cd_audio(cd).first_track().get());
        return send(cb, cd, MCI_SEEK, MCI_TO, play);
    case CDC_DOOR_OPEN:
    case CDC_DOOR_CLOSE:
        g_fill(play, 0, 12);
        return send(cb, cd, MCI_SET, kind == CDC_DOOR_OPEN ? MCI_SET_DOOR_OPEN : MCI_SET_DOOR_CLOSED, play);
    // One round of what the monitor thread does: a stopped disc calls the end callback, or plays
    // the range again without one, and a paused disc is resumed.
    case CDC_POLL:
        e = status_item(cb, cd, MCI_STATUS_MODE, &mode);
        if (e != 0)
            return e;
        if (mode == MCI_MODE_STOP) {
            if (const uint32_t fn = cd_audio(cd).end_callback())
                en_call_at(cb, fn, {0, MCI_MODE_STOP});
            else
                en_call(cb, gf::cd_command, cd, CDC_PLAY, 0);
        } else if (mode == MCI_MODE_PAUSE) {
            en_call(cb, gf::cd_command, cd, CDC_RESUME, 0);
        }
        *done = true;
        return 0;
    // An unknown command hands back the caller's preset, so a nonzero preset is reported like an
    // MCI error.
    default:
        return preset;
    }
}

} // namespace

// Runs a command until it succeeds, fails for good or the user gives up. Only the low byte of the
// kind counts. On a closed CD, commands other than open and play return 0 at once, as if they had
// succeeded.
uint32_t run_cd_command(const rt_callbacks* cb, uint32_t cd, uint32_t kind, uint32_t preset)
{
    kind &= 0xff;
    for (;;) {
        if (kind != CDC_OPEN && kind != CDC_PLAY && !is_open(cd))
            return 0;
        bool done = false;
        const uint32_t e = run(cb, cd, kind, preset, &done);
        if (e == 0 || done)
            return 0;
        const auto text = cd_frame(cb->frame).text();
        en_win(cb, "mciGetErrorStringA", {e, text.address(), uint32_t(text.size())});
        // Told once each; the game goes on without its music.
        dx_log_once("CD music: MCI error %u: %s", e, g_str(text.address(), text.size()).c_str());
        // Only this error is worth a retry box; others go straight back to the caller. Retry runs
        // the same command again from the top.
        if (e != MCIERR_CD_RETRY)
            return e;
        if (en_call(cb, gf::error_box, 0, 0) != RETRY)
            return MCIERR_CD_RETRY;
    }
}

// Opens the drive named by a letter from A to Z, or the system's default CD audio device for any
// other value.
uint32_t cd_open(const rt_callbacks* cb, uint32_t cd, uint32_t letter)
{
    const cd_frame f(cb->frame);
    const MCI_OPEN_PARMS open = f.open();
    const uint32_t element = f.element().address();
    g_fill(open.address(), 0, MCI_OPEN_PARMS::size);
    uint32_t flags;
    if (letter >= 'A' && letter <= 'Z') {
        en_win(cb, "wsprintfA", {element, PF_CD_DRIVE_TEMPLATE, letter});
        // With MCI_OPEN_TYPE_ID set, this field carries a numeric device type instead of a string
        // pointer.
        open.lpstrDeviceType() = MCI_DEVTYPE_CD_AUDIO;
        open.lpstrElementName() = element;
        flags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT | MCI_OPEN_SHAREABLE | MCI_WAIT;
    } else {
        open.lpstrDeviceType() = PF_CD_DEVICE_TYPE;
        flags = MCI_OPEN_TYPE;
    }
    const uint32_t e = en_win(cb, "mciSendCommandA", {0, MCI_OPEN, flags, open.address()});
    if (e != 0) {
        // Marking the CD closed turns later commands into quiet no-ops.
        cd_audio(cd).open() = 0;
        return e;
    }
    // The flag must be set before the volume is read below, since cd_find_aux_device returns 0 for
    // a closed CD.
    cd_audio(cd).open() = 1;
    cd_audio(cd).device() = open.wDeviceID();
    // The range 1 to -1 means from the first track to the end of the disc, as an end below the
    // start is left out of the play command.
    cd_audio(cd).end_track() = -1;
    cd_audio(cd).first_track() = 1;
    // Saved so that cd_close can put the volume back.
    en_win(cb, "auxGetVolume", {cd_find_aux_device(cb, cd, 1), cd_audio(cd).volume().address()});
    cd_audio(cd).monitor() = 0;
    const MCI_SET_PARMS set = f.set();
    g_fill(set.address(), 0, MCI_SET_PARMS::size);
    // In this format the low byte of a position is the track, so bare track numbers serve as from
    // and to. In another format they would be read as times.
    set.dwTimeFormat() = MCI_FORMAT_TMSF;
    return send(cb, cd, MCI_SET, MCI_SET_TIME_FORMAT, set.address());
}

uint32_t cd_play(const rt_callbacks* cb, uint32_t cd)
{
    if (!is_open(cd))
        return 0;
    const MCI_PLAY_PARMS play = cd_frame(cb->frame).play();
    g_fill(play.address(), 0, MCI_PLAY_PARMS::size);
    const int32_t first = cd_audio(cd).first_track(), end = cd_audio(cd).end_track();
    uint32_t flags = 0;
    // A first track below 1 leaves out the start, and play begins at the current position.
    if (first >= 1) {
        flags = MCI_FROM;
        play.dwFrom() = uint32_t(first) & 0xff;
    }
    uint32_t tracks = 0;
    // The query uses the start of the frame, so the play block already filled at offset 32
    // survives it. If it fails, tracks stays 0 and no end is given. On a ten-track disc, 3 to 4
    // stops at track 4, but 10 to 11 plays to the end.
    status_item(cb, cd, MCI_STATUS_NUMBER_OF_TRACKS, &tracks);
    // A range ending beyond the disc plays to the disc's end.
    if (first < end && tracks >= uint32_t(end)) {
        flags |= MCI_TO;
        play.dwTo() = uint32_t(end) & 0xff;
    }
    const uint32_t e = send(cb, cd, MCI_PLAY, flags, play.address());
    if (e != 0)
        return e;
    start_monitor(cb, cd);
    return 0;
}

// Finds the auxiliary device that controls CD volume; a want of 0 asks for the MCI device id
// instead.
uint32_t cd_find_aux_device(const rt_callbacks* cb, uint32_t cd, uint32_t want)
{
    if (!is_open(cd))
        return 0;
    if (want == 0)
        return cd_audio(cd).device();
    const uint32_t count = en_win(cb, "auxGetNumDevs");
    const AUXCAPS caps = cd_frame(cb->frame).aux_caps();
    // Two passes make a CD device win over an auxiliary input whatever their order: with an input
    // at 0 and a CD at 1, the answer is 1.
    for (uint32_t technology : {AUX_CD, AUX_INPUT})
        for (uint32_t i = 0; i < count; i++) {
            // Cleared each time, so a failed query cannot match on the previous device's
            // technology.
            g_fill(caps.address(), 0, AUXCAPS::size);
            en_win(cb, "auxGetDevCapsA", {i, caps.address(), AUXCAPS::size});
            if (caps.wTechnology() == technology)
                return i;
        }
    return 1;
}

uint32_t cd_close(const rt_callbacks* cb, uint32_t cd)
{
    if (is_open(cd)) {
        if (cd_audio(cd).use_aux())
            en_win(cb, "auxSetVolume", {cd_find_aux_device(cb, cd, 1), cd_audio(cd).volume()});
        send(cb, cd, MCI_CLOSE, 0, 0);
    }
    return cd;
}

uint32_t cd_set_end_callback(const rt_callbacks*, uint32_t cd, uint32_t fn)
{
    cd_audio(cd).end_callback() = fn;
    return cd;
}

// Only stores the range, which the next play reads; music already playing is not changed.
uint32_t cd_set_tracks(const rt_callbacks*, uint32_t cd, uint32_t first, uint32_t end)
{
    if (!is_open(cd))
        return 0;
    cd_audio(cd).first_track() = first;
    cd_audio(cd).end_track() = end;
    return 1;
}

// The out word is written only after a successful query. A closed CD also returns 0 but leaves the
// word alone.
uint32_t cd_get_mode(const rt_callbacks* cb, uint32_t cd, uint32_t out)
{
    if (!is_open(cd))
        return 0;
    uint32_t mode = 0;
    const uint32_t e = status_item(cb, cd, MCI_STATUS_MODE, &mode);
    if (e == 0)
        guest::ref<uint32_t>{out} = mode;
    return e;
}

// Turns the Windows result round: 1 is success, and 0 covers failure, a closed CD and aux volume
// switched off.
uint32_t cd_set_volume(const rt_callbacks* cb, uint32_t cd, uint32_t volume)
{
    if (!is_open(cd) || !cd_audio(cd).use_aux())
        return 0;
    return en_win(cb, "auxSetVolume", {cd_find_aux_device(cb, cd, 1), volume}) == 0 ? 1 : 0;
}

uint32_t cd_set_use_aux_volume(const rt_callbacks*, uint32_t cd, uint32_t flag)
{
    cd_audio(cd).use_aux() = flag;
    return cd;
}

uint32_t cd_monitor_thread(const rt_callbacks* cb, uint32_t)
{
    // Pause and stop end this thread from outside; it never ends by itself.
    for (;;) {
        uint32_t mode = 0;
        // A failed status query is passed over and tried again after the sleep.
        if (is_open(PF_CD) && status_item(cb, PF_CD, MCI_STATUS_MODE, &mode) == 0) {
            if (mode == MCI_MODE_STOP) {
                if (const uint32_t fn = cd_audio(PF_CD).end_callback())
                    en_call_at(cb, fn, {MCI_MODE_STOP, 0});
                else
                    en_call(cb, gf::cd_command, PF_CD, CDC_PLAY, 0);
            } else if (mode == MCI_MODE_PAUSE) {
                en_call(cb, gf::cd_command, PF_CD, CDC_RESUME, 0);
            }
        }
        en_win(cb, "Sleep", {PF_CD_POLL_MS});
    }
}

uint32_t music_cd_ctor(const rt_callbacks* cb, uint32_t music)
{
    en_call(cb, gf::lib_music_base_ctor, music);
    music_cd(music).methods() = PF_MUSIC_CD_METHODS;
    return music;
}

uint32_t music_cd_open(const rt_callbacks* cb, uint32_t music)
{
    en_call(cb, gf::lib_music_base_open, music);
    const uint32_t r = en_call(cb, gf::cd_command, PF_CD, CDC_OPEN, 0);
    music_track = 2;
    return r;
}

// Track -1 changes nothing. Otherwise the range covers a single track: 5 gives 5 to 6, so the disc
// stops where track 6 starts, and the monitor then calls the end callback or plays track 5 again.
uint32_t music_cd_play_track(const rt_callbacks* cb, uint32_t music, uint32_t track)
{
    if (track == uint32_t(-1))
        return track;
    if (is_open(PF_CD)) {
        cd_audio(PF_CD).first_track() = track;
        cd_audio(PF_CD).end_track() = track + 1;
        en_call(cb, gf::cd_command, PF_CD, CDC_PLAY, 0);
    }
    // The track is remembered even when the CD is closed and nothing was played.
    music_track = track;
    // Starting the CD takes a while that is not the game's time.
    en_call(cb, gf::clock_us_mark);
    music_cd(music).track() = track;
    return track;
}

// The command's result is dropped and the caller's word comes back unchanged; resume does the
// same.
uint32_t music_cd_pause(const rt_callbacks* cb, uint32_t, uint32_t word)
{
    en_call(cb, gf::cd_command, PF_CD, CDC_PAUSE, 0);
    return word;
}

uint32_t music_cd_resume(const rt_callbacks* cb, uint32_t, uint32_t word)
{
    en_call(cb, gf::cd_command, PF_CD, CDC_RESUME, 0);
    return word;
}
