// The MCI functions through the game's WINMM import slots, over a raw disc
// image made by sox; the test runs the mix callback itself.
#include "host/runtime/bind.h"
#include "host/media/cd_audio.h"
#include "host/media/cd_image.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/media/mci.h"
#include "host/media/snd_mix.h"
#include "kit/disc.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

void rt_bind_host_snd_mci();

namespace mci_test {
namespace {

// The three slots lie four bytes apart in the order of the names that SetUp imports from
// WINMM.dll; changing one order means changing the other.
constexpr uint32_t ERROR_SLOT = 0xc90610, COMMAND_SLOT = 0xc90614, STRING_SLOT = 0xc90618;
constexpr uint32_t GET_WINDOW_LONG_SLOT = 0xc90500;
// The one window that get_window_long knows, and the guest address under which SetUp binds
// window_proc.
constexpr uint32_t WINDOW = 0x30010, WINDOW_PROC = 0x4a6a60;
// The kit's disc: track 2 has a pregap at sector 10 and starts at 12; track 3
// starts at 20.
constexpr int SECTORS = kit::DISC_SECTORS;

// The MCI numbers the device answers to and with, pinned whole.
TEST(MciNumbers, CommandsFlagsItemsModesAndErrorsWhole)
{
    // Each pair holds the host's constant and the literal a guest program passes or expects. The
    // literals are written out so that a changed constant fails here, with the index of its pair
    // as the message.
    const std::pair<uint32_t, uint32_t> words[] = {
        {MCI_OPEN, 0x803}, {MCI_CLOSE, 0x804}, {MCI_PLAY, 0x806}, {MCI_SEEK, 0x807}, {MCI_STOP, 0x808},
        {MCI_PAUSE, 0x809}, {MCI_INFO, 0x80a}, {MCI_GETDEVCAPS, 0x80b}, {MCI_SET, 0x80d}, {MCI_STATUS, 0x814},
        {MCI_RESUME, 0x855}, {MCI_NOTIFY, 1}, {MCI_WAIT, 2}, {MCI_FROM, 4}, {MCI_TO, 8}, {MCI_TRACK, 0x10},
        {MCI_OPEN_ELEMENT, 0x200}, {MCI_OPEN_TYPE, 0x2000}, {MCI_OPEN_TYPE_ID, 0x1000}, {MCI_SEEK_TO_START, 0x100},
        {MCI_SEEK_TO_END, 0x200}, {MCI_STATUS_ITEM, 0x100}, {MCI_STATUS_START, 0x200}, {MCI_INFO_PRODUCT, 0x100},
        {MCI_GETDEVCAPS_ITEM, 0x100}, {MCI_SET_TIME_FORMAT, 0x400}, {MCI_ALL_DEVICE_ID, 0xffff},
        {MCI_DEVTYPE_CD_AUDIO, 516}, {MCI_FORMAT_MILLISECONDS, 0}, {MCI_FORMAT_MSF, 2}, {MCI_FORMAT_TMSF, 10},
        {MCI_STATUS_LENGTH, 1}, {MCI_STATUS_POSITION, 2}, {MCI_STATUS_NUMBER_OF_TRACKS, 3}, {MCI_STATUS_MODE, 4},
        {MCI_STATUS_MEDIA_PRESENT, 5}, {MCI_STATUS_TIME_FORMAT, 6}, {MCI_STATUS_READY, 7},
        {MCI_STATUS_CURRENT_TRACK, 8}, {MCI_CDA_STATUS_TYPE_TRACK, 0x4001}, {MCI_MODE_STOP, 525},
        {MCI_MODE_PLAY, 526}, {MCI_MODE_PAUSE, 529}, {MCI_CDA_TRACK_AUDIO, 1088}, {MCI_CDA_TRACK_OTHER, 1089},
        {MCIERR_INVALID_DEVICE_ID, 257}, {MCIERR_UNRECOGNIZED_KEYWORD, 259}, {MCIERR_UNRECOGNIZED_COMMAND, 261},
        {MCIERR_HARDWARE, 262}, {MCIERR_INVALID_DEVICE_NAME, 263}, {MCIERR_MISSING_PARAMETER, 273},
        {MCIERR_UNSUPPORTED_FUNCTION, 274}, {MCIERR_FILE_NOT_FOUND, 275}, {MCIERR_OUTOFRANGE, 282},
        {MCIERR_DUPLICATE_ALIAS, 289}, {MCIERR_BAD_TIME_FORMAT, 293}, {MCIERR_FILE_READ, 348},
        {MCI_NOTIFY_SUCCESSFUL, 1}, {MCI_NOTIFY_SUPERSEDED, 2}, {MCI_NOTIFY_ABORTED, 4}, {MM_MCINOTIFY, 0x3b9},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// The four arguments of a window procedure call in their order; for MM_MCINOTIFY the third is the
// notification code and the fourth the device ID.
struct notice {
    uint32_t window, message, code, device;
};
// Global because window_proc is bound as a plain function and has no fixture to write to. SetUp
// empties it, so notices from one test don't count in the next.
std::vector<notice> notices;

// Answers for index -4, the window procedure, of WINDOW alone. Any other handle, such as 0x30020,
// gets 0 and so counts as a window without a procedure.
uint64_t get_window_long(const uint32_t* w, int n)
{
    return rt_arg(w, n, 0) == WINDOW && rt_arg(w, n, 1) == uint32_t(-4) ? WINDOW_PROC : 0;
}

uint64_t window_proc(const uint32_t* w, int n)
{
    notices.push_back({rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3)});
    return 0;
}

// Track in the lowest byte, then minute, second and frame: tmsf(3, 0, 0, 5) is 0x05000003. The
// arguments are unsigned, so shifting a large frame value by 24 can't overflow a signed int.
uint32_t tmsf(uint32_t t, uint32_t m, uint32_t s, uint32_t f)
{
    return t | m << 8 | s << 16 | f << 24;
}

// The same packing without the track, so the minute moves to the lowest byte: msf(0, 2, 15) is
// 0x000F0200.
uint32_t msf(uint32_t m, uint32_t s, uint32_t f)
{
    return m | s << 8 | f << 16;
}

// The members depend on their order: bin is built from dir, so dir must stay declared above it.
struct Mci : kit::guest_process {
    kit::temp_dir dir;
    std::string bin = dir.file("disc.bin");
    kit::guest_scratch scratch{0x200000};

    void SetUp() override
    {
        notices.clear();
        ASSERT_NE(kit::write_disc(dir.path), "");
        // Sets the usual cue sheet. A test may call disc again with its own text, as long as it
        // does so before the open.
        disc(kit::DISC_CUE);
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("WINMM.dll", ERROR_SLOT, {{"mciGetErrorStringA"}, {"mciSendCommandA"}, {"mciSendStringA"}});
        pe.imports("USER32.dll", GET_WINDOW_LONG_SLOT, {{"GetWindowLongA"}});
        // A fatal failure inside load would only leave load itself; the macro makes SetUp stop
        // too, before anything is bound to an image that isn't there.
        ASSERT_NO_FATAL_FAILURE(load(pe));
        bind({rt_bind_host_snd_mci});
        // The window lookup and the window procedure are the test's own functions, bound at guest
        // addresses so that the host reaches them as it would reach the game's code.
        rt_bind(GET_WINDOW_LONG_SLOT, get_window_long, "GetWindowLongA");
        rt_bind(WINDOW_PROC, window_proc, "window_proc");
    }
    void disc(const std::string& cue) { env.set("KX5_CDIMAGE", dir.write("disc.cue", cue).c_str()); }

    // A parameter block of the given words, or 0 for none.
    uint32_t block(std::initializer_list<uint32_t> words)
    {
        // Word 0 of a block is the window to notify and word 1, at byte 4, is where an open or a
        // status leaves its answer. The empty list gives a null pointer, which the refusal tests
        // need.
        return words.size() ? scratch.words(words) : 0;
    }
    // Passes on the exact number of arguments, so a test can also make a call with too few of
    // them.
    static uint32_t call(uint32_t slot, std::initializer_list<uint32_t> args)
    {
        std::vector<uint32_t> w(args);
        return uint32_t(rt_call(slot, w.data(), int(w.size())));
    }
    uint32_t send(uint32_t device, uint32_t command, uint32_t flags, uint32_t parms)
    {
        return call(COMMAND_SLOT, {device, command, flags, parms});
    }
    // Opens the cdaudio device by its type name; the test mixes by itself.
    void open()
    {
        // The words are the window to notify, the device ID to be filled in, the type name and the
        // element name.
        uint32_t b = block({0, 0, scratch.str("CDAudio"), 0});
        ASSERT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE, b), 0u);
        // The helpers below send to device 1 without looking at the ID again, so they rely on this
        // value.
        EXPECT_EQ(g_rd32(b + 4), 1u);
        // If SDL's own thread kept running it would take frames as well, and the positions checked
        // after a mix would depend on timing.
        SDL_PauseAudioDevice(snd_audio_device(), 1);
    }
    // Without a result pointer the command must succeed. With one, the error code goes to the
    // caller to check, and the returned word has no meaning if the command was refused.
    uint32_t status(uint32_t item, uint32_t flags = 0, uint32_t track = 0, uint32_t* result = nullptr)
    {
        // The answer word starts as 0xDEAD, so a status that reports success without writing an
        // answer doesn't pass as a zero.
        uint32_t b = block({0, 0xDEAD, item, track});
        uint32_t r = send(1, MCI_STATUS, MCI_STATUS_ITEM | flags, b);
        if (result)
            *result = r;
        else
            EXPECT_EQ(r, 0u) << "item " << item;
        return g_rd32(b + 4);
    }
    // The format stays in the device and decides how later times are read and reported, so values
    // built with tmsf or msf must follow the matching call. ASSERT_EQ returns without a value on
    // failure, which is why the helper is void.
    void set_format(uint32_t format) { ASSERT_EQ(send(1, MCI_SET, MCI_SET_TIME_FORMAT, block({0, format})), 0u); }
    // Both times are in the format set last, and the flags decide which of them count: without
    // MCI_TO the third word is just filler. The window matters together with MCI_NOTIFY.
    uint32_t play(uint32_t flags, uint32_t from, uint32_t to, uint32_t window = 0)
    {
        return send(1, MCI_PLAY, flags, block({window, from, to}));
    }
    uint32_t seek_to(uint32_t to) { return send(1, MCI_SEEK, MCI_TO, block({0, to})); }
    // Stands in for one SDL callback. A frame is two 16-bit samples, so the length handed over is
    // four bytes per frame; asking for CD_SECTOR_FRAMES frames moves a running play on by one
    // sector.
    std::vector<int16_t> mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        snd_mix(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }
    // Reads the expected samples straight from the raw image, without the player's code. Sector 12
    // starts at byte 12 * CD_SECTOR_BYTES, with the low byte of each sample first; the casts to
    // uint8_t keep a negative char from spreading its sign into the high byte.
    std::vector<int16_t> file_samples(int64_t sector, int frames)
    {
        std::string bytes = kit::read_file(bin);
        std::vector<int16_t> out(size_t(frames) * 2);
        for (size_t i = 0; i < out.size(); i++) {
            size_t at = size_t(sector) * CD_SECTOR_BYTES + 2 * i;
            out[i] = int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
        }
        return out;
    }
};

TEST_F(Mci, PlayingTrackTwoReportsItsPositionInMsfAndTmsf)
{
    open();
    EXPECT_EQ(status(MCI_STATUS_TIME_FORMAT), MCI_FORMAT_MSF);
    EXPECT_EQ(status(MCI_STATUS_NUMBER_OF_TRACKS), 3u);
    set_format(MCI_FORMAT_TMSF);
    // Both ends are track starts, so the play covers sectors 12 to 20, eight in all.
    ASSERT_EQ(play(MCI_FROM | MCI_TO, tmsf(2, 0, 0, 0), tmsf(3, 0, 0, 0)), 0u);
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_PLAY);
    EXPECT_EQ(mix(3 * CD_SECTOR_FRAMES), file_samples(12, 3 * CD_SECTOR_FRAMES));

    // Three sectors were mixed, so the position is sector 15, which is three frames after the
    // start of track 2.
    EXPECT_EQ(status(MCI_STATUS_POSITION), tmsf(2, 0, 0, 3));
    EXPECT_EQ(status(MCI_STATUS_CURRENT_TRACK), 2u);
    EXPECT_EQ(status(MCI_STATUS_POSITION, MCI_TRACK, 3), tmsf(3, 0, 0, 0));
    // A length has no track number, so it comes packed as minute, second and frame even while the
    // format is TMSF. Track 2 is 20 - 12 = 8 sectors long.
    EXPECT_EQ(status(MCI_STATUS_LENGTH, MCI_TRACK, 2), msf(0, 0, 8));
    set_format(MCI_FORMAT_MSF);
    EXPECT_EQ(status(MCI_STATUS_POSITION), msf(0, 2, 15)); // sector 15 + the 150-sector offset
    EXPECT_EQ(status(MCI_STATUS_POSITION, MCI_TRACK, 3), msf(0, 2, 20));
    EXPECT_EQ(status(MCI_STATUS_POSITION, MCI_STATUS_START), msf(0, 2, 0));
    // Lengths don't carry the 150-sector offset that positions do.
    EXPECT_EQ(status(MCI_STATUS_LENGTH), msf(0, 0, 30));
    set_format(MCI_FORMAT_MILLISECONDS);
    // 165 sectors at 75 a second give 2200 ms. The length below is cut to whole milliseconds: 8000
    // / 75 gives 106.
    EXPECT_EQ(status(MCI_STATUS_POSITION), (15u + 150) * 1000 / 75);
    EXPECT_EQ(status(MCI_STATUS_LENGTH, MCI_TRACK, 2), 8u * 1000 / 75);

    // The play ends by itself at track 3.
    mix(6 * CD_SECTOR_FRAMES);
    // Five sectors were left and six were asked for, so the end falls inside the mix; the position
    // must stay at 20 and not run on to 21.
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(cd_audio_pos(), 20u);
}

// Ripping tools write FILE "x.flac" WAVE: the decoder follows the content.
TEST_F(Mci, AFlacFileUnderTheWaveTypeWordPlays)
{
    // The FLAC file is made from disc.bin, which stays in place as the reference for file_samples.
    ASSERT_TRUE(kit::flac_track(bin, dir.file("disc.flac")));
    disc("FILE \"disc.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:00:12\n");
    open();
    // This sheet has no third track, so track 2 runs from sector 12 to the end of the disc.
    EXPECT_EQ(status(MCI_STATUS_LENGTH, MCI_TRACK, 2), msf(0, 0, SECTORS - 12));
    set_format(MCI_FORMAT_TMSF);
    ASSERT_EQ(play(MCI_FROM, tmsf(2, 0, 0, 0), 0), 0u);
    // FLAC is lossless, so the decoded samples can be compared for equality.
    EXPECT_EQ(mix(2 * CD_SECTOR_FRAMES), file_samples(12, 2 * CD_SECTOR_FRAMES));
}

TEST_F(Mci, PositionsInsideAPregapAndInEachFormat)
{
    open();
    ASSERT_EQ(seek_to(msf(0, 2, 10)), 0u); // sector 10: track 2's pregap
    EXPECT_EQ(cd_audio_pos(), 10u);
    set_format(MCI_FORMAT_TMSF);
    // Sector 10 belongs to track 2 but lies before its start at 12. The time within the track is
    // held at zero instead of going negative.
    EXPECT_EQ(status(MCI_STATUS_POSITION), tmsf(2, 0, 0, 0));
    EXPECT_EQ(status(MCI_STATUS_CURRENT_TRACK), 2u);
    // Track 3 starts at sector 20, so five frames into it is sector 25.
    ASSERT_EQ(seek_to(tmsf(3, 0, 0, 5)), 0u);
    EXPECT_EQ(cd_audio_pos(), 25u);
    set_format(MCI_FORMAT_MILLISECONDS);
    ASSERT_EQ(seek_to(2000), 0u); // 150 sectors, less the offset
    EXPECT_EQ(cd_audio_pos(), 0u);
}

TEST_F(Mci, TimesBeyondTheDiscAreOutOfRange)
{
    open();
    // The last field is the position expected after the seek; for a refused one it is 0, where the
    // loop put the disc beforehand.
    struct row {
        uint32_t format, value, result, lba;
    };
    // The limit is sector 30. In MSF, two seconds and 31 frames are 181 - 150 = 31, one too many,
    // and frame 11 of track 3 is 20 + 11 = 31 as well. Tracks 0 and 4 don't exist.
    const row rows[] = {
        {MCI_FORMAT_MSF, msf(0, 2, 30), 0, 30}, // the end itself is accepted
        {MCI_FORMAT_MSF, msf(0, 2, 31), MCIERR_OUTOFRANGE, 0},
        {MCI_FORMAT_MSF, msf(0, 0, 0), 0, 0}, // before the offset reads as 0
        {MCI_FORMAT_TMSF, tmsf(4, 0, 0, 0), MCIERR_OUTOFRANGE, 0},
        {MCI_FORMAT_TMSF, tmsf(0, 0, 0, 0), MCIERR_OUTOFRANGE, 0},
        {MCI_FORMAT_TMSF, tmsf(3, 0, 0, 11), MCIERR_OUTOFRANGE, 0},
        {MCI_FORMAT_MILLISECONDS, 0xFFFFFFFF, MCIERR_OUTOFRANGE, 0},
    };
    for (const row& r : rows) {
        // Each row starts from a known place: in MSF a time of 0 is accepted and leads to sector
        // 0. Without this, a refused seek would show the position of the row before.
        set_format(MCI_FORMAT_MSF);
        ASSERT_EQ(seek_to(0), 0u);
        set_format(r.format);
        EXPECT_EQ(seek_to(r.value), r.result) << std::hex << r.value;
        EXPECT_EQ(cd_audio_pos(), r.lba) << std::hex << r.value;
    }
    set_format(MCI_FORMAT_TMSF);
    // An end before the start is refused, while an end equal to the start is accepted and leaves
    // nothing to play, so the mode is stopped.
    EXPECT_EQ(play(MCI_FROM | MCI_TO, tmsf(3, 0, 0, 0), tmsf(2, 0, 0, 0)), MCIERR_OUTOFRANGE);
    EXPECT_EQ(play(MCI_FROM | MCI_TO, tmsf(2, 0, 0, 0), tmsf(2, 0, 0, 0)), 0u);
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_STOP);
    // In TMSF the value 0 names track 0, so it is not a way to say the start of the disc.
    EXPECT_EQ(play(MCI_FROM, 0, 0), MCIERR_OUTOFRANGE);
}

TEST_F(Mci, PlayFromADataTrackStartsAtTheNextAudioTrack)
{
    // Track 2 is the one audio track, with data on both sides. The data tracks use 2352-byte
    // sectors like audio, so one sector size fits the whole file.
    disc("FILE disc.bin BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
         " TRACK 02 AUDIO\n  INDEX 01 00:00:12\n TRACK 03 MODE1/2352\n  INDEX 01 00:00:20\n");
    open();
    set_format(MCI_FORMAT_TMSF);
    ASSERT_EQ(play(MCI_FROM, tmsf(1, 0, 0, 0), 0), 0u);
    EXPECT_EQ(cd_audio_pos(), 12u);
    // Without MCI_TO the end is the end of the disc, even though track 3 holds data.
    EXPECT_EQ(cd_audio_end(), 30u);
    EXPECT_EQ(status(MCI_CDA_STATUS_TYPE_TRACK, MCI_TRACK, 1), MCI_CDA_TRACK_OTHER);
    EXPECT_EQ(status(MCI_CDA_STATUS_TYPE_TRACK, MCI_TRACK, 2), MCI_CDA_TRACK_AUDIO);
    // No audio track follows track 3, so there is nowhere to move the start to.
    EXPECT_EQ(play(MCI_FROM, tmsf(3, 0, 0, 0), 0), MCIERR_HARDWARE);
}

TEST_F(Mci, NotificationsReachTheWindowAtTheNextCommand)
{
    open();
    set_format(MCI_FORMAT_TMSF);
    // The second play replaces the first while its notification is still open, so the first is
    // reported as superseded. Its notice is queued earlier and must arrive earlier.
    ASSERT_EQ(play(MCI_FROM | MCI_TO | MCI_NOTIFY, tmsf(1, 0, 0, 0), tmsf(1, 0, 0, 2), WINDOW), 0u);
    ASSERT_EQ(play(MCI_FROM | MCI_TO | MCI_NOTIFY, tmsf(2, 0, 0, 0), tmsf(2, 0, 0, 2), WINDOW), 0u);
    EXPECT_TRUE(notices.empty()); // queued, not yet delivered
    mix(3 * CD_SECTOR_FRAMES);    // the second play ends by itself
    // The status matters here for its side effect: it is the next command, and that is when queued
    // notices are delivered.
    status(MCI_STATUS_MODE);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(notices[1].code, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(notices[1].window, WINDOW);
    EXPECT_EQ(notices[1].message, MM_MCINOTIFY);
    EXPECT_EQ(notices[1].device, 1u);

    notices.clear();
    ASSERT_EQ(play(MCI_FROM | MCI_NOTIFY, tmsf(1, 0, 0, 0), 0, WINDOW), 0u);
    // The stop aborts the running play and then reports its own success, which gives two notices
    // in that order.
    ASSERT_EQ(send(1, MCI_STOP, MCI_NOTIFY, block({WINDOW})), 0u);
    // A window without a procedure only gets its log line.
    ASSERT_EQ(send(1, MCI_STATUS, MCI_STATUS_ITEM | MCI_NOTIFY, block({0x30020, 0, MCI_STATUS_MODE})), 0u);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_ABORTED);
    EXPECT_EQ(notices[1].code, MCI_NOTIFY_SUCCESSFUL);

    notices.clear();
    ASSERT_EQ(play(MCI_FROM | MCI_NOTIFY, tmsf(1, 0, 0, 0), 0, WINDOW), 0u);
    // Closing aborts the play, but its notice stays queued across the reopening until the status
    // below delivers it.
    ASSERT_EQ(send(1, MCI_CLOSE, 0, 0), 0u);
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE_ID, block({0, 0, MCI_DEVTYPE_CD_AUDIO})), 0u);
    EXPECT_TRUE(notices.empty()); // an open of a closed device delivers nothing
    status(MCI_STATUS_MODE);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].code, MCI_NOTIFY_ABORTED);
}

TEST_F(Mci, DeviceIdsAndTheOpenCount)
{
    EXPECT_EQ(send(1, MCI_STATUS, MCI_STATUS_ITEM, block({0, 0, MCI_STATUS_MODE})), MCIERR_INVALID_DEVICE_ID);
    open();
    // The type is in the low word; the 1 in the high word must not get in the way. This second
    // open raises the count to two.
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE_ID, block({0, 0, 0x10000 | MCI_DEVTYPE_CD_AUDIO})), 0u);
    EXPECT_EQ(send(2, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
    // The ID for all devices works for stopping and closing but is refused for playing.
    EXPECT_EQ(send(MCI_ALL_DEVICE_ID, MCI_PLAY, 0, 0), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(send(MCI_ALL_DEVICE_ID, MCI_STOP, 0, 0), 0u);
    ASSERT_EQ(send(1, MCI_CLOSE, 0, 0), 0u); // one of two opens left
    EXPECT_EQ(send(1, MCI_STOP, 0, 0), 0u);
    ASSERT_EQ(send(MCI_ALL_DEVICE_ID, MCI_CLOSE, 0, 0), 0u);
    EXPECT_EQ(send(1, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Mci, CommandsAndTheirRefusals)
{
    // With a type flag set, the missing block itself is the error. In the last of these four opens
    // the name is right but no type flag is set, so the name doesn't help.
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE, 0), MCIERR_UNRECOGNIZED_KEYWORD);
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE, block({0, 0, scratch.str("waveaudio")})), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE_ID, block({0, 0, 514})), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(send(0, MCI_OPEN, 0, block({0, 0, scratch.str("cdaudio")})), MCIERR_INVALID_DEVICE_NAME);
    open();

    // The size of 8 counts the terminator, which leaves seven characters of the product name.
    uint32_t info = scratch.alloc(32), b = block({0, info, 8});
    EXPECT_EQ(send(1, MCI_INFO, MCI_INFO_PRODUCT, b), 0u);
    EXPECT_EQ(scratch.text(info), "CD Audi"); // cut to the size with its terminator
    EXPECT_EQ(send(1, MCI_INFO, 0, b), MCIERR_UNRECOGNIZED_KEYWORD);

    // Pairs of an item number and the answer expected for it. Item 4 answers with the device type,
    // and item 10, tried after the loop, is refused.
    const uint32_t caps[][2] = {{1, 0}, {2, 1}, {3, 0}, {4, MCI_DEVTYPE_CD_AUDIO}, {7, 1}, {8, 1}, {9, 0}};
    for (const auto& c : caps) {
        b = block({0, 0xDEAD, c[0]});
        EXPECT_EQ(send(1, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, b), 0u);
        EXPECT_EQ(g_rd32(b + 4), c[1]) << c[0];
    }
    EXPECT_EQ(send(1, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM, block({0, 0, 10})), MCIERR_UNSUPPORTED_FUNCTION);

    EXPECT_EQ(send(1, MCI_SET, MCI_SET_TIME_FORMAT, block({0, 3})), MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(send(1, MCI_SET, MCI_SET_TIME_FORMAT, 0), MCIERR_BAD_TIME_FORMAT);
    EXPECT_EQ(send(1, MCI_SET, 0x100, 0), 0u); // door open: accepted, nothing happens
    // The refused formats must leave the earlier one in force.
    EXPECT_EQ(status(MCI_STATUS_TIME_FORMAT), MCI_FORMAT_MSF);

    uint32_t r = 0;
    // The disc has three tracks. Passing &r keeps the helper from expecting success.
    status(MCI_STATUS_POSITION, MCI_TRACK, 4, &r);
    EXPECT_EQ(r, MCIERR_OUTOFRANGE);
    // The track type needs the MCI_TRACK flag; there is no default track for it.
    status(MCI_CDA_STATUS_TYPE_TRACK, 0, 0, &r);
    EXPECT_EQ(r, MCIERR_UNRECOGNIZED_KEYWORD);
    status(9, 0, 0, &r);
    EXPECT_EQ(r, MCIERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(send(1, MCI_STATUS, 0, block({0, 0, MCI_STATUS_MODE})), MCIERR_UNRECOGNIZED_KEYWORD);
    EXPECT_EQ(status(MCI_STATUS_READY), 1u);
    EXPECT_EQ(status(MCI_STATUS_MEDIA_PRESENT), 1u);

    EXPECT_EQ(send(1, MCI_PLAY, MCI_FROM, 0), MCIERR_UNRECOGNIZED_KEYWORD);
    EXPECT_EQ(send(1, MCI_SEEK, MCI_TO, 0), MCIERR_UNRECOGNIZED_KEYWORD);
    // Seeking to the end takes no time value, so a null block is accepted here, unlike with
    // MCI_TO.
    EXPECT_EQ(send(1, MCI_SEEK, MCI_SEEK_TO_END, 0), 0u);
    EXPECT_EQ(cd_audio_pos(), 30u);
    EXPECT_EQ(send(1, 0x841, 0, 0), MCIERR_UNSUPPORTED_FUNCTION); // MCI_RECORD
}

TEST_F(Mci, PauseAndResume)
{
    open();
    ASSERT_EQ(send(1, MCI_PLAY, 0, 0), 0u); // from the position to the end of the disc
    mix(CD_SECTOR_FRAMES);
    ASSERT_EQ(send(1, MCI_PAUSE, 0, 0), 0u);
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_PAUSE);
    // A paused play takes no frames from the disc: the position stays at sector 1 however much is
    // mixed.
    mix(CD_SECTOR_FRAMES);
    EXPECT_EQ(cd_audio_pos(), 1u);
    ASSERT_EQ(send(1, MCI_RESUME, 0, 0), 0u);
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_PLAY);
    // A seek ends the running play instead of going on from the new place.
    ASSERT_EQ(send(1, MCI_SEEK, MCI_SEEK_TO_START, 0), 0u);
    EXPECT_EQ(status(MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(cd_audio_pos(), 0u);
}

TEST_F(Mci, WithoutADiscImageTheOpenFails)
{
    // The sheet itself can be read, but it names a file that doesn't exist.
    disc("FILE gone.bin BINARY\n TRACK 01 AUDIO\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(send(0, MCI_OPEN, MCI_OPEN_TYPE, block({0, 0, scratch.str("cdaudio")})), MCIERR_INVALID_DEVICE_NAME);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("MCI_OPEN cdaudio: cannot open a FILE of the .cue"), std::string::npos) << log;
    // The failed open must not leave a device behind under ID 1.
    EXPECT_EQ(send(1, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(Mci, CommandStringsHaveNoDeviceWithoutTheMovieDevice)
{
    // The reply starts with text so that the check of its first byte proves it was emptied. The
    // size of 6 is five letters and the terminator.
    uint32_t reply = scratch.str("stale");
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(STRING_SLOT, {scratch.str("open cdaudio alias cd"), reply, 6, 0}), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(call(STRING_SLOT, {0, 0, 0, 0}), MCIERR_INVALID_DEVICE_NAME);
    // The log shows at most 63 characters of a command. The search text includes both quotes, so a
    // longer or shorter cut would not match.
    std::string long_command(100, 'x');
    EXPECT_EQ(call(STRING_SLOT, {scratch.str(long_command), 0, 0, 0}), MCIERR_INVALID_DEVICE_NAME);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_rd8(reply), 0);
    EXPECT_NE(log.find("mciSendStringA \"open cdaudio alias cd\": no MCI device"), std::string::npos) << log;
    EXPECT_NE(log.find("mciSendStringA \"\": no MCI device"), std::string::npos) << log;
    EXPECT_NE(log.find("\"" + std::string(63, 'x') + "\": no MCI device"), std::string::npos) << log;
}

TEST_F(Mci, ErrorTexts)
{
    uint32_t buf = scratch.alloc(128);
    // Ten bytes hold nine characters and the terminator.
    EXPECT_EQ(call(ERROR_SLOT, {282, buf, 10}), 1u);
    EXPECT_EQ(scratch.text(buf), "The speci");
    EXPECT_EQ(call(ERROR_SLOT, {257, buf, 128}), 1u);
    EXPECT_EQ(scratch.text(buf), "Invalid device ID. Use the ID given to the device when the device was opened.");
    // An unknown code still counts as success and gets a general text; a null buffer, a size of 0
    // or a missing third argument returns 0.
    EXPECT_EQ(call(ERROR_SLOT, {12345, buf, 128}), 1u);
    EXPECT_EQ(scratch.text(buf), "Unknown MCI error.");
    EXPECT_EQ(call(ERROR_SLOT, {257, 0, 128}), 0u);
    EXPECT_EQ(call(ERROR_SLOT, {257, buf, 0}), 0u);
    EXPECT_EQ(call(ERROR_SLOT, {257, buf}), 0u);
}

} // namespace
} // namespace mci_test
