/*
 * Answers the program's MCI calls: numbered commands drive the CD player, and text commands are
 * offered to the movie device. A numbered command first settles notifications from earlier ones,
 * then is checked and run, with time values converted between the program's format and sector
 * addresses. Notifications wait in a queue until a later numbered command arrives while the device
 * is open; none is sent on its own. The state is shared by all opens and has no lock, so commands
 * must not run at the same time on several threads.
 */
#include "host/media/mci.h"
#include "host/media/mci_records.h"

#include "host/runtime/bind.h"
#include "host/media/cd_audio.h"
#include "host/media/cd_image.h"
#include "host/dx/dx_com.h"
#include "host/runtime/guest_mem.h"
#include "host/os/os.h"
#include "host/runtime/loader.h"
#include "host/media/mci_movie.h"
#include "host/win32/kernel32/win32_memory.h"
#include "host/win32/user32/win32_message.h"

#include <cstdarg>
#include <cstdio>

namespace {

// There is one device. Each open gives this same number and is only counted.
constexpr uint32_t CD_DEVICE_ID = 1;
constexpr uint32_t GWL_WNDPROC = uint32_t(-4);
constexpr int QUEUE = 16;
// Longer than any command the movie device reads.
constexpr size_t COMMAND_MAX = 2048;

// A notification not yet delivered: the window and the MCI_NOTIFY_ code it gets.
struct note {
    uint32_t window;
    uint32_t code;
};

// Opens not yet closed. At 0 each command but MCI_OPEN is refused.
int open_count;
uint32_t time_format = MCI_FORMAT_MSF;
// Borrowed from the CD player, which closes it on cd_audio_reset; this pointer must be dropped at
// the same time. It outlasts MCI_CLOSE, so a later open finds it loaded.
cd_image* image;
// The window that waits for the end of the running play, or 0.
uint32_t pending_window;
// cd_audio_finished() as it was when that play began. A different value later means the play has
// reached its end.
int pending_finished;
note queue[QUEUE];
int nqueue;

void mci_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void mci_log(const char* format, ...)
{
    if (!cd_audio_log())
        return;
    va_list ap;
    va_start(ap, format);
    fputs("kx5 cd: ", stderr);
    vfprintf(stderr, format, ap);
    fputc('\n', stderr);
    va_end(ap);
}

void enqueue(uint32_t window, uint32_t code)
{
    // A full queue loses its oldest entry, so the latest results are the ones kept.
    if (nqueue == QUEUE) {
        for (int i = 1; i < QUEUE; i++)
            queue[i - 1] = queue[i];
        nqueue--;
    }
    queue[nqueue++] = {window, code};
}

// A pending play notification ends with this code.
void end_pending(uint32_t code)
{
    // Does nothing when no play is waiting, so callers need not check first.
    if (pending_window)
        enqueue(pending_window, code);
    pending_window = 0;
}

// The window procedure may call MCI again, so the queue is emptied before
// anything is delivered.
void deliver()
{
    if (nqueue == 0)
        return;
    note taken[QUEUE];
    int count = nqueue;
    for (int i = 0; i < count; i++)
        taken[i] = queue[i];
    nqueue = 0;
    // The window procedure is asked for through the program's own GetWindowLongA import. Without
    // that import, or for a window without a procedure, the notification is dropped.
    uint32_t slot = rt_import_slot("GetWindowLongA");
    for (int i = 0; i < count; i++) {
        uint32_t proc = 0;
        if (slot) {
            const uint32_t words[2] = {taken[i].window, GWL_WNDPROC};
            proc = uint32_t(rt_call(slot, words, 2));
        }
        mci_log("MM_MCINOTIFY %u to window %08x", taken[i].code, taken[i].window);
        if (proc)
            w32_call_wndproc(proc, taken[i].window, MM_MCINOTIFY, taken[i].code, CD_DEVICE_ID);
    }
}

int tracks()
{
    return cd_image_tracks(image);
}

// A time value of the current format as a sector address, or -1 when refused.
int64_t to_lba(uint32_t v)
{
    int64_t lba;
    if (time_format == MCI_FORMAT_TMSF) {
        // The track is in the lowest byte, then minutes, seconds and frames. 0x05040302 is track 2
        // plus 3 * 4500 + 4 * 75 + 5 = 13805 sectors, counted from its INDEX 01.
        int t = int(v & 0xFF);
        if (t < 1 || t > tracks())
            return -1;
        lba = int64_t(cd_image_track_lba(image, t)) + int64_t((v >> 8) & 0xFF) * 4500 +
              int64_t((v >> 16) & 0xFF) * 75 + int64_t(v >> 24);
    } else if (time_format == MCI_FORMAT_MSF) {
        // Disc time runs 150 sectors, 2 seconds, ahead of sector addresses: minute 1 is 4500 - 150
        // = 4350, and 00:02:00 is sector 0.
        lba = (int64_t(v & 0xFF) * 60 + int64_t((v >> 8) & 0xFF)) * 75 + int64_t((v >> 16) & 0xFF) - 150;
    } else {
        lba = int64_t(v) * 75 / 1000 - 150;
    }
    // Times within those first 2 seconds count as sector 0. The end address itself is allowed,
    // since a range may stop there.
    if (lba < 0)
        lba = 0;
    return lba > cd_image_end_lba(image) ? -1 : lba;
}

uint32_t pack_msf(uint32_t m, uint32_t s, uint32_t f)
{
    return (m & 0xFF) | (s & 0xFF) << 8 | (f & 0xFF) << 16;
}

// A sector address in the current format.
uint32_t from_lba(uint32_t s)
{
    if (time_format == MCI_FORMAT_TMSF) {
        int t = cd_image_track_at(image, int32_t(s));
        int64_t d = cd_image_track_lba(image, t);
        uint32_t packed = uint32_t(t) & 0xFF;
        // In the gap before INDEX 01 the time stays 0 and only the track is given. Otherwise 4505
        // sectors into a track read as minute 1, second 0, frame 5, moved up one byte to make room
        // for the track.
        if (int64_t(s) > d) {
            uint32_t since = uint32_t(int64_t(s) - d);
            packed |= pack_msf(since / 4500, since / 75 % 60, since % 75) << 8;
        }
        return packed;
    }
    // The reverse of the offset in to_lba: sector 0 reads as 00:02:00. Milliseconds are rounded
    // down, so sector 1 gives 151 * 1000 / 75 = 2013.
    uint64_t a = uint64_t(s) + 150;
    if (time_format == MCI_FORMAT_MSF)
        return pack_msf(uint32_t(a / 4500), uint32_t(a / 75 % 60), uint32_t(a % 75));
    return uint32_t(a * 1000 / 75);
}

// A length in sectors: MSF packing without the 150 offset, or milliseconds.
uint32_t length_value(int64_t sectors)
{
    uint64_t n = sectors > 0 ? uint64_t(sectors) : 0;
    // A length has no track, so in TMSF too the minutes take the lowest byte. 9755 sectors give
    // minute 2, second 10, frame 5.
    if (time_format == MCI_FORMAT_MSF || time_format == MCI_FORMAT_TMSF)
        return pack_msf(uint32_t(n / 4500), uint32_t(n / 75 % 60), uint32_t(n % 75));
    return uint32_t(n * 1000 / 75);
}

int track_at(uint32_t lba)
{
    return cd_image_track_at(image, int32_t(lba));
}

// Finds out whether the CD is meant, loads the image if none is there yet, and counts the open. A
// failed open leaves the count and the time format as they were.
uint32_t open_device(uint32_t flags, uint32_t block)
{
    if (!block)
        return MCIERR_UNRECOGNIZED_KEYWORD;
    uint32_t type = MCI_OPEN_PARMS(block).lpstrDeviceType();
    bool cd;
    // With this flag the type field is no string address but a number in its low half.
    if (flags & MCI_OPEN_TYPE_ID) {
        cd = (type & 0xFFFF) == MCI_DEVTYPE_CD_AUDIO;
    } else {
        // Stays empty when no type is given, and the open is then refused as not being the CD.
        char name[8] = "";
        if (flags & MCI_OPEN_TYPE)
            g_strget(type, name, sizeof name);
        cd = os_strncasecmp(name, "cdaudio", 7) == 0;
    }
    if (!cd) {
        dx_log_once("mciSendCommandA MCI_OPEN: not cdaudio, no such device");
        return MCIERR_INVALID_DEVICE_NAME;
    }
    if (!image) {
        const char* status = nullptr;
        image = cd_audio_init(&status);
        if (!image) {
            dx_log_once("mciSendCommandA MCI_OPEN cdaudio: %s", status ? status : "no CD image");
            return MCIERR_INVALID_DEVICE_NAME;
        }
    }
    if (cd_audio_log()) {
        char element[256] = "";
        uint32_t at = MCI_OPEN_PARMS(block).lpstrElementName();
        if ((flags & MCI_OPEN_ELEMENT) && at)
            g_strget(at, element, sizeof element);
        fprintf(stderr, "kx5 cd: MCI_OPEN cdaudio%s%s (flags %x): device %u\n", element[0] ? " element " : "",
                element, flags, CD_DEVICE_ID);
    }
    // Further opens share the device and must not change the format under a program already using
    // it.
    if (open_count == 0)
        time_format = MCI_FORMAT_MSF;
    open_count++;
    MCI_OPEN_PARMS(block).wDeviceID() = CD_DEVICE_ID;
    return 0;
}

// Checks the whole range before touching the player, so a refused play leaves the running one and
// its notification alone.
uint32_t play(uint32_t flags, uint32_t block)
{
    // A block is needed only when one of these flags reads from it. Without them the play runs
    // from the current position to the end of the disc.
    if (!block && (flags & (MCI_NOTIFY | MCI_FROM | MCI_TO)))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    int64_t start = cd_audio_pos(), end = cd_image_end_lba(image);
    if (flags & MCI_FROM)
        start = to_lba(MCI_PLAY_PARMS(block).dwFrom());
    if (flags & MCI_TO)
        end = to_lba(MCI_PLAY_PARMS(block).dwTo());
    if (start < 0 || end < 0)
        return MCIERR_OUTOFRANGE;
    int t = track_at(uint32_t(start));
    // A start in a data track moves to INDEX 01 of the next audio track. On a disc whose track 1
    // is data, playing from sector 0 starts with the first audio track after it.
    if (!cd_image_is_audio(image, t)) {
        int next = t + 1;
        while (next <= tracks() && !cd_image_is_audio(image, next))
            next++;
        if (next > tracks())
            return MCIERR_HARDWARE;
        start = cd_image_track_lba(image, next);
    }
    // Tested after that move, so a range lying wholly inside a data track is refused here.
    if (end < start)
        return MCIERR_OUTOFRANGE;
    // Must come before pending_window is set below, or the new play would be reported as
    // superseded in place of the old one.
    end_pending(MCI_NOTIFY_SUPERSEDED);
    cd_audio_play(uint32_t(start), uint32_t(end));
    if (flags & MCI_NOTIFY) {
        pending_window = MCI_GENERIC_PARMS(block).dwCallback();
        pending_finished = cd_audio_finished();
    }
    if (cd_audio_log()) {
        uint32_t len = uint32_t(end - start);
        // The end is exclusive, so the track shown for it is that of the sector before.
        fprintf(stderr, "kx5 cd: MCI_PLAY%s%s: LBA %u (track %d) .. %u (track %d end), %u:%02u\n",
                (flags & MCI_FROM) ? " from" : "", (flags & MCI_TO) ? " to" : "", uint32_t(start),
                track_at(uint32_t(start)), uint32_t(end), track_at(end > 0 ? uint32_t(end - 1) : 0), len / 4500,
                len / 75 % 60);
    }
    return 0;
}

// The start flag wins over the end flag, and both over MCI_TO; the first two need no block. As in
// play, a refused seek disturbs nothing.
uint32_t seek(uint32_t flags, uint32_t block)
{
    int64_t to;
    if (flags & MCI_SEEK_TO_START) {
        to = cd_image_track_lba(image, 1);
    } else if (flags & MCI_SEEK_TO_END) {
        to = cd_image_end_lba(image);
    } else {
        if (!(flags & MCI_TO) || !block)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        to = to_lba(MCI_SEEK_PARMS(block).dwTo());
        if (to < 0)
            return MCIERR_OUTOFRANGE;
    }
    end_pending(MCI_NOTIFY_ABORTED);
    cd_audio_seek(uint32_t(to));
    mci_log("MCI_SEEK to LBA %u (track %d)", uint32_t(to), track_at(uint32_t(to)));
    return 0;
}

// Writes *value only on success. With MCI_TRACK the track is checked here for all items; without
// it t may be anything and must not be used.
uint32_t status_value(uint32_t flags, uint32_t item, uint32_t track, uint32_t* value)
{
    bool by_track = flags & MCI_TRACK;
    if (by_track && (track < 1 || track > uint32_t(tracks())))
        return MCIERR_OUTOFRANGE;
    int t = int(track);
    switch (item) {
    // The length of the disc runs from INDEX 01 of track 1, so what lies before it is not counted.
    case MCI_STATUS_LENGTH:
        *value = length_value(by_track ? cd_image_track_len(image, t)
                                       : int64_t(cd_image_end_lba(image)) - cd_image_track_lba(image, 1));
        return 0;
    case MCI_STATUS_POSITION:
        if (by_track)
            *value = from_lba(uint32_t(cd_image_track_lba(image, t)));
        else if (flags & MCI_STATUS_START)
            *value = from_lba(uint32_t(cd_image_track_lba(image, 1)));
        else
            *value = from_lba(cd_audio_pos());
        return 0;
    case MCI_STATUS_NUMBER_OF_TRACKS:
        *value = uint32_t(tracks());
        return 0;
    case MCI_STATUS_MODE: {
        int s = cd_audio_state();
        *value = s == CD_PLAYING ? MCI_MODE_PLAY : s == CD_PAUSED ? MCI_MODE_PAUSE : MCI_MODE_STOP;
        return 0;
    }
    // The device can't be open without a loaded image, so a disc is present and ready.
    case MCI_STATUS_MEDIA_PRESENT:
    case MCI_STATUS_READY:
        *value = 1;
        return 0;
    case MCI_STATUS_TIME_FORMAT:
        *value = time_format;
        return 0;
    case MCI_STATUS_CURRENT_TRACK:
        *value = uint32_t(track_at(cd_audio_pos()));
        return 0;
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!by_track)
            return MCIERR_UNRECOGNIZED_KEYWORD;
        *value = cd_image_is_audio(image, t) ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

uint32_t status(uint32_t flags, uint32_t block)
{
    if (!block || !(flags & MCI_STATUS_ITEM))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    uint32_t item = MCI_STATUS_PARMS(block).dwItem(), value = 0;
    uint32_t r = status_value(flags, item, MCI_STATUS_PARMS(block).dwTrack(), &value);
    // The program's block is left as it was when the query fails.
    if (r == 0)
        MCI_STATUS_PARMS(block).dwReturn() = value;
    if (cd_audio_log())
        fprintf(stderr, "kx5 cd: MCI_STATUS item %u%s -> %s%x\n", item, (flags & MCI_TRACK) ? " (track)" : "",
                r ? "error " : "", r ? r : value);
    return r;
}

uint32_t devcaps(uint32_t flags, uint32_t block)
{
    if (!block || !(flags & MCI_GETDEVCAPS_ITEM))
        return MCIERR_UNRECOGNIZED_KEYWORD;
    uint32_t value;
    switch (MCI_GETDEVCAPS_PARMS(block).dwItem()) {
    case 1: // can record
    case 3: // has video
    case 5: // uses files
    case 6: // compound device
    case 9: // can save
        value = 0;
        break;
    case 2: // has audio
    case 7: // can eject
    case 8: // can play
        value = 1;
        break;
    case 4: // device type
        value = MCI_DEVTYPE_CD_AUDIO;
        break;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
    MCI_GETDEVCAPS_PARMS(block).dwReturn() = value;
    return 0;
}

// The result of a command on the open device; *notify says whether its
// success is reported to the block's window at once.
uint32_t run(uint32_t device, uint32_t command, uint32_t flags, uint32_t block, bool* notify)
{
    *notify = false;
    // MCI_PLAY leaves *notify false because its success is reported when the range ends. MCI_OPEN
    // reports none. The other commands are complete on return.
    switch (command) {
    case MCI_OPEN:
        return open_device(flags, block);
    case MCI_CLOSE:
        // A close stops the sound even when other opens remain. MCI_ALL_DEVICE_ID drops all opens
        // at once, and the count can't go below 0.
        end_pending(MCI_NOTIFY_ABORTED);
        cd_audio_stop();
        open_count = device == MCI_ALL_DEVICE_ID || open_count <= 1 ? 0 : open_count - 1;
        mci_log("MCI_CLOSE (%u left open)", unsigned(open_count));
        *notify = true;
        return 0;
    case MCI_PLAY:
        return play(flags, block);
    case MCI_SEEK:
        *notify = true;
        return seek(flags, block);
    case MCI_STOP:
        end_pending(MCI_NOTIFY_ABORTED);
        cd_audio_stop();
        mci_log("MCI_STOP at LBA %u", cd_audio_pos());
        *notify = true;
        return 0;
    case MCI_PAUSE:
        // Pausing ends the waiting notification for good: MCI_RESUME goes on playing but does not
        // bring it back.
        end_pending(MCI_NOTIFY_ABORTED);
        cd_audio_pause();
        mci_log("MCI_PAUSE at LBA %u", cd_audio_pos());
        *notify = true;
        return 0;
    case MCI_RESUME:
        cd_audio_resume();
        mci_log("MCI_RESUME at LBA %u", cd_audio_pos());
        *notify = true;
        return 0;
    case MCI_INFO: {
        if (!block || !(flags & MCI_INFO_PRODUCT))
            return MCIERR_UNRECOGNIZED_KEYWORD;
        uint32_t out = MCI_INFO_PARMS(block).lpstrReturn(), size = MCI_INFO_PARMS(block).dwRetSize();
        if (out && size)
            w32_put_str(out, "CD Audio (image)", size);
        *notify = true;
        return 0;
    }
    case MCI_GETDEVCAPS:
        *notify = true;
        return devcaps(flags, block);
    case MCI_SET:
        if (flags & MCI_SET_TIME_FORMAT) {
            // Without a block the format becomes 1, which the next test refuses.
            uint32_t f = block ? MCI_SET_PARMS(block).dwTimeFormat() : 1;
            if (f != MCI_FORMAT_MILLISECONDS && f != MCI_FORMAT_MSF && f != MCI_FORMAT_TMSF)
                return MCIERR_BAD_TIME_FORMAT;
            time_format = f;
        }
        mci_log("MCI_SET flags %x, time format %u", flags, time_format);
        *notify = true;
        return 0;
    case MCI_STATUS:
        *notify = true;
        return status(flags, block);
    default:
        dx_log_once("mciSendCommandA %x: unsupported", command);
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

} // namespace

// Drops queued notifications undelivered and forgets the image without closing it, so the next
// open asks the CD player for it again.
void mci_reset()
{
    open_count = 0;
    time_format = MCI_FORMAT_MSF;
    image = nullptr;
    pending_window = 0;
    pending_finished = 0;
    nqueue = 0;
}

uint64_t mci_SendCommandA(const uint32_t* w, int n)
{
    uint32_t device = rt_arg(w, n, 0), command = rt_arg(w, n, 1), flags = rt_arg(w, n, 2), block = rt_arg(w, n, 3);
    if (open_count == 0 && command != MCI_OPEN)
        return MCIERR_INVALID_DEVICE_ID;
    if (open_count > 0) {
        // Checked before the command runs, so a play that has already ended is reported as
        // successful and not as superseded or aborted by this command. With nothing open this is
        // skipped, and notes left by the last close wait for a command after the next open.
        if (pending_window && cd_audio_finished() != pending_finished)
            end_pending(MCI_NOTIFY_SUCCESSFUL);
        deliver();
    }
    // Only closing and stopping may address all devices; other commands need the number that
    // MCI_OPEN gave.
    bool all = device == MCI_ALL_DEVICE_ID && (command == MCI_CLOSE || command == MCI_STOP);
    if (command != MCI_OPEN && device != CD_DEVICE_ID && !all)
        return MCIERR_INVALID_DEVICE_ID;
    bool notify = false;
    uint32_t r = run(device, command, flags, block, &notify);
    if (r)
        mci_log("mciSendCommandA %x flags %x: error %u", command, flags, r);
    // The window is the whole callback word: the host's window handles do not
    // fit in the low 16 bits that 16-bit MCI used.
    uint32_t window = block ? MCI_GENERIC_PARMS(block).dwCallback() : 0;
    // Goes out with a later command, not from within this call.
    if (r == 0 && notify && (flags & MCI_NOTIFY) && window)
        enqueue(window, MCI_NOTIFY_SUCCESSFUL);
    return r;
}

uint64_t mci_SendStringA(const uint32_t* w, int n)
{
    uint32_t command = rt_arg(w, n, 0), buffer = rt_arg(w, n, 1), length = rt_arg(w, n, 2),
             window = rt_arg(w, n, 3);
    // Emptied first, so a command that fails leaves an empty string and not old text.
    if (buffer && length)
        g_wr8(buffer, 0);
    if (!command) {
        dx_log_once("mciSendStringA \"%s\": no MCI device", "");
        return MCIERR_INVALID_DEVICE_NAME;
    }
    char text[COMMAND_MAX];
    g_strget(command, text, sizeof text);
    uint32_t result = 0;
    // True means the movie device took the command, and result is then its answer, which may be an
    // error.
    if (mci_avi_string(text, buffer, length, window, &result))
        return result;
    dx_log_once("mciSendStringA \"%.63s\": no MCI device", text);
    return MCIERR_INVALID_DEVICE_NAME;
}

const char* mci_error_text(uint32_t error)
{
    switch (error) {
    case MCIERR_INVALID_DEVICE_ID:
        return "Invalid device ID. Use the ID given to the device when the device was opened.";
    case MCIERR_UNRECOGNIZED_KEYWORD:
        return "The driver cannot recognize the specified command parameter.";
    case MCIERR_UNRECOGNIZED_COMMAND:
        return "Unknown command.";
    case MCIERR_HARDWARE:
        return "The specified device cannot play the requested data.";
    case MCIERR_INVALID_DEVICE_NAME:
        return "The specified device is not open or is not recognized by MCI.";
    case MCIERR_UNSUPPORTED_FUNCTION:
        return "The MCI device driver the system is using does not support the specified command.";
    case MCIERR_FILE_NOT_FOUND:
        return "Cannot find the specified file. Make sure the path and filename are correct.";
    case MCIERR_OUTOFRANGE:
        return "The specified parameter is out of range for the specified command.";
    case MCIERR_DUPLICATE_ALIAS:
        return "The specified alias is already being used in this application. Use a unique alias.";
    case MCIERR_BAD_TIME_FORMAT:
        return "The specified value for the time format is invalid.";
    case MCIERR_FILE_READ:
        return "Cannot read the specified file.";
    default:
        return "Unknown MCI error.";
    }
}

uint64_t mci_GetErrorStringA(const uint32_t* w, int n)
{
    uint32_t buffer = rt_arg(w, n, 1), length = rt_arg(w, n, 2);
    if (n < 3 || !buffer || !length)
        return 0;
    // An unknown code gets a general text, so the call succeeds for it too. The length limits what
    // is written.
    w32_put_str(buffer, mci_error_text(rt_arg(w, n, 0)), length);
    return 1;
}

RT_BIND_TABLE(host_snd_mci)
{
    rt_bind_import("mciSendCommandA", mci_SendCommandA);
    rt_bind_import("mciSendStringA", mci_SendStringA);
    rt_bind_import("mciGetErrorStringA", mci_GetErrorStringA);
}
