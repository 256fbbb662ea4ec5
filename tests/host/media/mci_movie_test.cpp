// The movie device through the game's mciSendStringA import, on Indeo 3
// movies written by the kit and files made by ffmpeg, with the game's main
// window receiving the notifications through the emulated GetWindowLongA.
#include "host/media/mci_movie.h"

#include "host/dx/dx_sdl.h"
#include "host/media/mci.h"
#include "host/media/snd_mix.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/win32/user32/win32_message.h"
#include "host/win32/user32/win32_window.h"
#include "kit/avi.h"
#include "kit/env.h"
#include "kit/host.h"
#include "kit/guest.h"
#include "mkgame/pe_builder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

void rt_bind_host_snd_mci();

namespace mci_movie_test {
namespace {

// Addresses of import table entries. STRING_SLOT is ERROR_SLOT + 8, the third 4-byte entry of the
// WINMM list, so it depends on the order of the names given in SetUp.
constexpr uint32_t ERROR_SLOT = 0xc90610, STRING_SLOT = 0xc90618, GET_WINDOW_LONG_SLOT = 0xc90500;
constexpr uint32_t PROC = GUEST_FAKE_BASE + 0x200;
constexpr uint32_t WINDOW = kit::GAME_HWND;
constexpr int W = 64, H = 48;

// One message as the window procedure received it. The default comparison lets a test check the
// whole list, with its order and length, in one expectation.
struct notice {
    uint32_t window, message, code, device;
    bool operator==(const notice&) const = default;
};
// Shared by the window procedure, which is a plain function without access to the fixture, and the
// tests. SetUp empties it, and tests with several parts clear it between them.
std::vector<notice> notices;

uint64_t window_proc(const uint32_t* w, int n)
{
    notices.push_back({rt_arg(w, n, 0), rt_arg(w, n, 1), rt_arg(w, n, 2), rt_arg(w, n, 3)});
    return 0;
}

// The notification a test expects. MM_MCINOTIFY carries the device id last, and movies here must
// report id 2, even one opened after another was closed.
notice note(uint32_t code)
{
    return {WINDOW, MM_MCINOTIFY, code, 2};
}

void sleep_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct MciMovie : kit::guest_process {
    kit::guest_scratch scratch{0x200000};

    // The order matters: the data folder is set before the settings are read, the image is loaded
    // before its imports are bound, and the window exists before the display mode is set.
    void SetUp() override
    {
        env.set("KX5_DATA", data.path.c_str());
        settings_bool("debug.dx_log", 0); // the first read writes the settings file, and says so
        mkgame::pe_builder pe = mkgame::game_image();
        // The entries fill consecutive slots from ERROR_SLOT on, so mciSendStringA must stay third
        // for STRING_SLOT to reach it.
        pe.imports("WINMM.dll", ERROR_SLOT, {{"mciGetErrorStringA"}, {"mciSendCommandA"}, {"mciSendStringA"}});
        pe.imports("USER32.dll", GET_WINDOW_LONG_SLOT, {{"GetWindowLongA"}});
        ASSERT_NO_FATAL_FAILURE(load(pe));
        bind({rt_bind_host_snd_mci});
        rt_bind(GET_WINDOW_LONG_SLOT, w32_get_window_long, "GetWindowLongA");
        ASSERT_NO_FATAL_FAILURE(kit::open_game_window(PROC, window_proc));
        dx_sdl_set_mode(640, 480, 0); // the game picture the movie is placed in
        // Events left over from creating the window are thrown away, so that a later wait for a
        // message does not start with them in the queue.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        notices.clear();
    }

    // An Indeo 3 movie of 64 x 48 under movies/ in the data folder; frames
    // listed as empty are repeats, frames listed as broken do not decode.
    std::string movie(const std::string& name, int frames, uint32_t us_per_frame, std::vector<int> empty = {},
                      std::vector<int> broken = {}, const mkgame::avi_def* sound = nullptr)
    {
        mkgame::avi_def def = sound ? *sound : mkgame::avi_def{};
        // The sound chunks are set aside before the list is cleared and go back in after the last
        // picture, so the pictures come first in the file.
        std::vector<mkgame::avi_chunk_def> chunks = def.chunks;
        def.us_per_frame = us_per_frame;
        def.width = W;
        def.height = H;
        def.chunks.clear();
        for (int i = 0; i < frames; i++) {
            // The seed is the frame number plus one, so frames are generated from different seeds.
            std::vector<uint8_t> f = mkgame::indeo3_frame(W, H, uint32_t(i + 1));
            for (int e : empty)
                if (e == i)
                    f.clear();
            // An index must not be in both lists, because the byte changed here does not exist
            // once the frame has been emptied.
            for (int b : broken)
                if (b == i)
                    f[8] ^= 1;
            def.chunks.push_back({"00dc", f});
        }
        def.chunks.insert(def.chunks.end(), chunks.begin(), chunks.end());
        data.write("movies/" + name, mkgame::avi_bytes(def));
        // The file is written with a slash, but the returned name has a backslash, as the game
        // would pass it.
        return "movies\\" + name;
    }

    // Calls through the import slot as the game does, with the command, a reply buffer, its size
    // of 128 and the window to notify. The result is the MCI error code, 0 for success. With a
    // window of 0 there is nobody to notify.
    uint32_t send(const std::string& text, uint32_t window = 0, std::string* answer = nullptr)
    {
        uint32_t reply = scratch.alloc(128);
        const uint32_t w[4] = {scratch.str(text), reply, 128, window};
        uint32_t r = uint32_t(rt_call(STRING_SLOT, w, 4));
        if (answer)
            *answer = scratch.text(reply);
        return r;
    }
    // For commands that must succeed. A failure is recorded with the command's text, and the test
    // goes on with whatever the buffer holds.
    std::string ask(const std::string& text)
    {
        std::string answer;
        EXPECT_EQ(send(text, 0, &answer), 0u) << text;
        return answer;
    }
    // Opens the device first and then the movie. Tests call this with the device already open, so
    // opening it again must also return 0. A failed assertion leaves just this helper, not the
    // test that called it.
    void open(const std::string& game_path, const std::string& alias = "intro")
    {
        ASSERT_EQ(send("open avivideo"), 0u);
        ASSERT_EQ(send("open " + game_path + " type avivideo alias " + alias + " parent " + std::to_string(WINDOW)),
                  0u);
    }
    static void wait_message()
    {
        const uint32_t none[1] = {0};
        w32_wait_message(none, 0);
    }
    // Runs the mixer by hand in place of the audio device. A frame is two 16-bit samples, hence
    // twice as many samples and four times as many bytes as frames.
    static std::vector<int16_t> mix(int frames)
    {
        std::vector<int16_t> out(size_t(frames) * 2);
        snd_mix(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }
};

TEST_F(MciMovie, ThePlayNotifiesTheGameWindowAtWaitMessage)
{
    open(movie("intro.avi", 10, 200000)); // two seconds: still playing when asked on a loaded machine
    EXPECT_EQ(ask("status intro mode"), "stopped");
    EXPECT_EQ(ask("status intro length"), "10");
    EXPECT_EQ(ask("where intro source"), "0 0 64 48");
    ASSERT_EQ(send("put intro window at 0 0 64 48"), 0u);
    ASSERT_EQ(send("play intro notify", WINDOW), 0u);
    EXPECT_EQ(ask("status intro mode"), "playing");
    EXPECT_EQ(ask("status intro window visible"), "true");
    // The notification is delivered from inside the wait. The limit of 100 turns one that never
    // comes into a failed expectation instead of an endless loop.
    for (int i = 0; i < 100 && notices.empty(); i++)
        wait_message();
    EXPECT_EQ(notices, std::vector<notice>{note(MCI_NOTIFY_SUCCESSFUL)});
    EXPECT_EQ(ask("status intro mode"), "stopped");
    // A finished play stands at 10, one past the last frame, since frames are numbered from 0 to
    // 9.
    EXPECT_EQ(ask("status intro position"), "10");
    EXPECT_EQ(send("close intro"), 0u);
    EXPECT_EQ(send("status intro mode"), MCIERR_INVALID_DEVICE_NAME); // no movie takes it now
    EXPECT_EQ(send("close avivideo"), 0u);
}

TEST_F(MciMovie, PlayWithWaitReturnsAtItsEndWithTheNotificationDelivered)
{
    env.set("PELLVANE_MOVIE_LOG", "1");
    open(movie("wait.avi", 10, 20000, {3}, {4}));
    // Capture starts after the open, so the log checked below holds just the play and the close.
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(send("play intro from 2 to 7 notify wait", WINDOW), 0u);
    // Measured before the close, so the time is that of the waiting play alone.
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(send("close intro"), 0u);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(took, std::chrono::milliseconds(100)); // five frames of 20 ms
    // There is no idle call before this: with "wait" the notification must have arrived by the
    // time the command returns.
    EXPECT_EQ(notices, std::vector<notice>{note(MCI_NOTIFY_SUCCESSFUL)});
    // Frames 0 to 6 are read; 3 repeats 2 and 4 does not decode.
    EXPECT_NE(log.find("kx5 movie: play frames 2..7 with notify (thread 1)"), std::string::npos) << log;
    // A frame that does not decode is logged and the play carries on to its end.
    EXPECT_NE(log.find("kx5 movie: frame 4: decode error -"), std::string::npos) << log;
    EXPECT_NE(log.find("kx5 movie: play ends at frame 7 after "), std::string::npos) << log;
    EXPECT_NE(log.find("kx5 movie: MM_MCINOTIFY SUCCESSFUL to window 00030010"), std::string::npos) << log;
    // Seven frames are read, and without the empty 3 and the broken 4 five pictures remain.
    EXPECT_NE(log.find("kx5 movie: close intro: 5 pictures decoded, "), std::string::npos) << log;
    EXPECT_NE(log.find("kx5 movie: \"play intro from 2 to 7 notify wait\" (callback) -> 0"), std::string::npos)
        << log;
}

TEST_F(MciMovie, FilesThatCannotPlayAreRefusedWithTheirError)
{
    env.set("PELLVANE_MOVIE_LOG", "1");
    std::string raw = data.file("movies/raw.avi");
    // The folder has to exist first, because ffmpeg does not create the folders of its output
    // file.
    data.mkdir("movies");
    ASSERT_TRUE(kit::ffmpeg_avi(raw, 32, 24, 10, 4, "-c:v rawvideo -pix_fmt bgr24", "-c:a pcm_u8 -ar 11025 -ac 1"));
    std::string mjpeg = data.file("movies/mjpeg.avi");
    ASSERT_TRUE(kit::ffmpeg_avi(mjpeg, 32, 24, 10, 4, "-c:v mjpeg", "-c:a pcm_s16le -ar 22050 -ac 2"));
    std::string whole = kit::read_file(mjpeg);
    // The first 40 bytes of a valid movie, so the file begins as an AVI file should but stops
    // inside its headers.
    data.write("movies/cut.avi", whole.substr(0, 40));
    data.write("movies/junk.avi", std::string(300, 'x'));
    ASSERT_EQ(send("open avivideo"), 0u);

    struct row {
        const char* file;
        uint32_t result;
        const char* log;
    };
    // A readable AVI with an unsupported compression gives MCIERR_FILE_READ, while a file that is
    // missing, cut short or no AVI at all gives MCIERR_FILE_NOT_FOUND. Uncompressed video has the
    // code 0, which prints as nothing and leaves two spaces in the first text.
    const row rows[] = {
        {"raw.avi", MCIERR_FILE_READ, "kx5 host: MCI avivideo: movies\\raw.avi: video compression  not supported"},
        {"mjpeg.avi", MCIERR_FILE_READ, "kx5 host: MCI avivideo: movies\\mjpeg.avi: video compression MJPG not supported"},
        {"cut.avi", MCIERR_FILE_NOT_FOUND, "kx5 movie: open movies\\cut.avi ("},
        {"junk.avi", MCIERR_FILE_NOT_FOUND, "): not an AVI file"},
        {"gone.avi", MCIERR_FILE_NOT_FOUND, "/movies/gone.avi): cannot open the file"},
    };
    for (const row& r : rows) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(send(std::string("open movies\\") + r.file + " alias m"), r.result) << r.file;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(r.log), std::string::npos) << r.file << ": " << log;
        // The refused open must not keep the alias m, which the next row uses again.
        EXPECT_EQ(send("status m mode"), MCIERR_INVALID_DEVICE_NAME) << r.file; // nothing is open
    }
    // The device is still there for a movie it can play.
    open(movie("fine.avi", 2, 20000));
    EXPECT_EQ(ask("status intro mode"), "stopped");
}

TEST_F(MciMovie, TimeFormatsSeekAndStep)
{
    open(movie("seek.avi", 10, 20000));
    // The time format changes how positions are read and reported, not where the movie stands. At
    // 20 ms a frame, ten frames are 200 ms and 100 ms is frame 5.
    ASSERT_EQ(send("set intro time format ms"), 0u);
    EXPECT_EQ(ask("status intro time format"), "milliseconds");
    EXPECT_EQ(ask("status intro length"), "200");
    ASSERT_EQ(send("seek intro to 100"), 0u);
    EXPECT_EQ(ask("status intro position"), "100");
    // A number too large for an integer is refused as out of range and does not wrap round to a
    // valid position.
    EXPECT_EQ(send("seek intro to 99999999999999999999"), MCIERR_OUTOFRANGE);
    ASSERT_EQ(send("set intro time format frames"), 0u);
    EXPECT_EQ(ask("status intro position"), "5");
    ASSERT_EQ(send("step intro by 2"), 0u);
    EXPECT_EQ(ask("status intro position"), "7");
    // Without "by" a step is one frame.
    ASSERT_EQ(send("step intro reverse"), 0u);
    EXPECT_EQ(ask("status intro position"), "6");
    // A step stops at the last frame, so 7 - 1 + 20 ends at 9. A seek to the end goes one further,
    // to 10.
    ASSERT_EQ(send("step intro by 20"), 0u);
    EXPECT_EQ(ask("status intro position"), "9");
    ASSERT_EQ(send("seek intro to end"), 0u);
    EXPECT_EQ(ask("status intro position"), "10");
    ASSERT_EQ(send("seek intro to start"), 0u);
    EXPECT_EQ(ask("status intro position"), "0");
    // Numbers may also be written in hexadecimal.
    ASSERT_EQ(send("seek intro to 0x3"), 0u);
    EXPECT_EQ(ask("status intro position"), "3");
    // 1000000 / 20000 is 50 frames a second, reported times 1000.
    EXPECT_EQ(ask("status intro frame rate"), "50000"); // frames per 1000 s
    EXPECT_EQ(ask("status intro ready"), "true");
    EXPECT_EQ(ask("status intro number of tracks"), "1");

    struct row {
        const char* command;
        uint32_t result;
    };
    // Position 10, the end, is valid and 11 is not. A missing number, an unknown keyword and an
    // unknown command each have an error of their own.
    const row refused[] = {
        {"seek intro to 11", MCIERR_OUTOFRANGE},    {"seek intro to -1", MCIERR_OUTOFRANGE},
        {"seek intro to", MCIERR_MISSING_PARAMETER}, {"set intro time format bytes", MCIERR_BAD_TIME_FORMAT},
        {"play intro from 4 to 2", MCIERR_OUTOFRANGE}, {"play intro to 11", MCIERR_OUTOFRANGE},
        {"status intro", MCIERR_UNSUPPORTED_FUNCTION}, {"status intro colour", MCIERR_UNSUPPORTED_FUNCTION},
        {"where intro", MCIERR_UNRECOGNIZED_KEYWORD},  {"put intro somewhere", MCIERR_UNRECOGNIZED_KEYWORD},
        {"put intro window at 1 2 3", MCIERR_MISSING_PARAMETER}, {"frob intro", MCIERR_UNRECOGNIZED_COMMAND},
    };
    for (const row& r : refused)
        EXPECT_EQ(send(r.command), r.result) << r.command;
    // None of the refused commands moved the movie from where the last seek left it.
    EXPECT_EQ(ask("status intro position"), "3");
    EXPECT_EQ(send("set intro audio all off"), 0u); // no format word: nothing changes
    EXPECT_EQ(ask("status intro time format"), "frames");
}

TEST_F(MciMovie, PlaysThatAreCutNotifyTheirEnd)
{
    open(movie("cut.avi", 4, 1000000)); // a second a frame: nothing ends by itself
    ASSERT_EQ(send("play intro notify", WINDOW), 0u);
    // The second play replaces the first while that is still running, so the first ends as
    // superseded, not aborted.
    ASSERT_EQ(send("play intro from 1 notify", WINDOW), 0u);
    ASSERT_EQ(send("stop intro"), 0u);
    EXPECT_EQ(notices, std::vector<notice>{note(MCI_NOTIFY_SUPERSEDED)}); // delivered before the stop ran
    // Ending a play just queues its notification. A later command or this idle call delivers it,
    // which is why the stop's own ABORTED is absent from the check above.
    mci_avi_idle();
    EXPECT_EQ(notices, (std::vector<notice>{note(MCI_NOTIFY_SUPERSEDED), note(MCI_NOTIFY_ABORTED)}));

    notices.clear();
    ASSERT_EQ(send("play intro notify", WINDOW), 0u);
    // Pausing and resuming do not end the play, so neither adds a notification to the list checked
    // below.
    ASSERT_EQ(send("pause intro"), 0u);
    EXPECT_EQ(ask("status intro mode"), "paused");
    ASSERT_EQ(send("resume intro"), 0u);
    EXPECT_EQ(ask("status intro mode"), "playing");
    ASSERT_EQ(send("status intro mode notify", WINDOW), 0u); // succeeded: notified at once
    ASSERT_EQ(send("close intro"), 0u);
    mci_avi_idle();
    // The play's ABORTED comes before the SUCCESSFUL of the status command, and the close adds no
    // third entry.
    EXPECT_EQ(notices, (std::vector<notice>{note(MCI_NOTIFY_ABORTED), note(MCI_NOTIFY_SUCCESSFUL)}));

    // A play at the end starts again from the first frame.
    notices.clear();
    open(movie("again.avi", 4, 1000000), "again");
    ASSERT_EQ(send("seek again to end"), 0u);
    ASSERT_EQ(send("play again notify", WINDOW), 0u);
    // The position is still 0 when asked because the first frame lasts a whole second.
    EXPECT_EQ(ask("status again position"), "0");
    // Closes the movie and the device together, and the running play is notified as aborted.
    ASSERT_EQ(send("close all"), 0u);
    mci_avi_idle();
    EXPECT_EQ(notices, std::vector<notice>{note(MCI_NOTIFY_ABORTED)});
    EXPECT_EQ(send("open movies\\again.avi alias again"), MCIERR_INVALID_DEVICE_NAME); // the device closed too
}

TEST_F(MciMovie, SoundIsMixedAtItsVolumeAndThePlayEndsWithIt)
{
    ASSERT_EQ(snd_audio_open(), 1);
    // With the device paused, SDL does not pull samples by itself, so what the test mixes by hand
    // is the whole of what is consumed.
    SDL_PauseAudioDevice(snd_audio_device(), 1);
    struct row {
        uint16_t channels, bits;
        uint32_t rate;
    };
    // The rows cover 8-bit mono and 16-bit stereo at the mixer's own rate, then a sound at half
    // that rate, which must be stretched to twice its frames.
    for (const row& r : {row{1, 8, 44100}, row{2, 16, 44100}, row{1, 8, 22050}}) {
        SCOPED_TRACE(std::to_string(r.bits) + " bit, " + std::to_string(r.channels) + " ch, " +
                     std::to_string(r.rate));
        const int FRAMES = 400; // much longer than the three pictures of 1 ms
        mkgame::avi_def def;
        def.sound_tag = 1;
        def.channels = r.channels;
        def.bits = r.bits;
        def.rate = r.rate;
        std::vector<uint8_t> sound;
        std::vector<int16_t> want; // left and right of each frame at 44100 Hz
        for (int i = 0; i < FRAMES; i++)
            for (int c = 0; c < r.channels; c++) {
                // A sawtooth from -15000 up to 14999 in steps of 300. The right channel runs 5000
                // ahead, so swapped channels would not match.
                int16_t v = int16_t((i * 300 + c * 5000) % 30000 - 15000);
                // 8-bit samples are unsigned with silence at 128, and the low byte is lost. For
                // example -15000 / 256 is -58, stored as 70 and expected back as -58 * 256 =
                // -14848.
                if (r.bits == 8) {
                    sound.push_back(uint8_t(v / 256 + 128));
                    v = int16_t((v / 256) * 256);
                } else {
                    sound.push_back(uint8_t(v));
                    sound.push_back(uint8_t(v >> 8));
                }
                want.push_back(v);
                // Mono must sound the same on both sides, so the sample is listed twice.
                if (r.channels == 1)
                    want.push_back(v);
            }
        def.chunks = {{"01wb", sound}};
        open(movie("sound.avi", 3, 1000, {}, {}, &def));
        ASSERT_EQ(send("setaudio intro volume to 500"), 0u);
        ASSERT_EQ(send("play intro notify", WINDOW), 0u);
        // Three pictures of 1 ms are over after this sleep, but none of the sound has been mixed
        // yet, so the play must still be running.
        sleep_ms(10);
        mci_avi_idle();
        EXPECT_EQ(ask("status intro mode"), "playing"); // the pictures are over, the sound is not
        // Eight frames are 16 samples, and the loop compares the first eight of them, that is four
        // stereo frames.
        std::vector<int16_t> got = mix(8);
        for (int k = 0; k < 8; k++) {
            if (r.rate == 44100) {
                EXPECT_EQ(got[size_t(k)], want[size_t(k)] / 2) << k; // half volume, toward zero
            } else if (k % 4 < 2) {
                // At half the rate, even output frames fall on a sound frame. For k = 4, output
                // frame 2, the index is 4 / 4 * 2 + 0 = 2, the left sample of sound frame 1.
                EXPECT_EQ(got[size_t(k)], want[size_t(k / 4 * 2 + k % 2)] / 2) << k;
            } else { // halfway between two sound frames
                int between = (want[size_t(k / 4 * 2)] + want[size_t(k / 4 * 2 + 2)]) / 2;
                // One unit of difference is allowed because averaging and halving may round at
                // different steps.
                EXPECT_NEAR(got[size_t(k)], between / 2, 1) << k;
            }
        }
        ASSERT_EQ(send("setaudio intro off"), 0u);
        // With the audio off the mixer must write exact zeros, 16 samples for 8 frames.
        EXPECT_EQ(mix(8), std::vector<int16_t>(16, 0));
        ASSERT_EQ(send("setaudio intro on"), 0u);
        // Enough to use up the sound in each row: 400 frames at 22050 Hz last 800 frames at 44100
        // Hz. The play can end just after that.
        mix(FRAMES * 2);
        mci_avi_idle();
        EXPECT_EQ(notices, std::vector<notice>{note(MCI_NOTIFY_SUCCESSFUL)});
        EXPECT_EQ(ask("status intro mode"), "stopped");
        ASSERT_EQ(send("close all"), 0u);
        notices.clear();
    }
    SDL_PauseAudioDevice(snd_audio_device(), 0);
}

TEST_F(MciMovie, ThePictureIsPlacedInTheGamePicture)
{
    env.set("PELLVANE_MOVIE_LOG", "1");
    std::string path = movie("place.avi", 2, 20000);
    struct row {
        const char* put;
        const char* shown;
    };
    // With no command the picture keeps its size in the corner. A position of -1 centres it: (640
    // - 320) / 2 = 160 and (480 - 240) / 2 = 120. A window too large is shrunk in its own shape:
    // 1280 x 480 halves to 640 x 240, with 120 rows above. A destination is taken as it stands.
    const row rows[] = {
        {"", "0 0 64 48"},
        {"put intro window at 0 0 0 0", "0 0 640 480"}, // as large as fits, its own shape
        {"put intro window at -1 -1 320 240", "160 120 320 240"},
        {"put intro window at 0 0 1280 960", "0 0 640 480"},
        {"put intro window at 0 0 1280 480", "0 120 640 240"},
        {"put intro destination at 10 20 100 50", "10 20 100 50"},
        {"window intro handle 0x30010", "0 0 640 480"},
    };
    for (const row& r : rows) {
        open(path);
        if (r.put[0]) {
            ASSERT_EQ(send(r.put), 0u) << r.put;
        }
        testing::internal::CaptureStderr();
        // Showing the window draws the current frame without a play, which produces the log line
        // checked here.
        ASSERT_EQ(send("window intro state show"), 0u);
        std::string log = testing::internal::GetCapturedStderr();
        // The line break ends the expected text, so a height with further digits would not pass.
        EXPECT_NE(log.find(std::string("kx5 movie: frame 0 shown at ") + r.shown + "\n"), std::string::npos)
            << r.put << ": " << log;
        // Closing the movie makes the next row start again from the default placement.
        ASSERT_EQ(send("close all"), 0u);
    }
}

TEST_F(MciMovie, ShownFramesAreShotWhenAsked)
{
    env.set("PELLVANE_MOVIE_LOG", "1");
    kit::temp_dir shots;
    env.set("PELLVANE_MOVIE_SHOT_DIR", shots.path.c_str());
    open(movie("Shot.Movie.avi", 40, 20000));
    testing::internal::CaptureStderr();
    ASSERT_EQ(send("window intro state show"), 0u);
    ASSERT_EQ(send("seek intro to 30"), 0u);
    ASSERT_EQ(send("seek intro to 31"), 0u);
    std::string log = testing::internal::GetCapturedStderr();
    // The names take the file name up to its first dot and a four-digit frame number. Frames 0 and
    // 30 are saved, but frame 31, shown right after, is not.
    for (const char* name : {"Shot_0000.bmp", "Shot_0030.bmp"}) {
        // A BMP file begins with these two letters.
        EXPECT_EQ(kit::read_file(shots.file(name)).substr(0, 2), "BM") << name;
        EXPECT_NE(log.find(" -> " + shots.file(name)), std::string::npos) << log;
    }
    EXPECT_FALSE(kit::file_exists(shots.file("Shot_0031.bmp")));
}

TEST_F(MciMovie, WindowAudioAndTheOtherCommands)
{
    open(movie("misc.avi", 3, 20000));
    // Without a handle of its own the movie reports the parent window given on opening.
    EXPECT_EQ(ask("status intro window handle"), std::to_string(WINDOW));
    // 196640 is 0x30020, a different handle from the game window's 0x30010. Setting it makes the
    // window and the destination the full 640 x 480.
    ASSERT_EQ(send("window intro handle 196640"), 0u);
    EXPECT_EQ(ask("status intro window handle"), "196640");
    EXPECT_EQ(ask("where intro window"), "0 0 640 480");
    EXPECT_EQ(ask("where intro destination"), "0 0 640 480");
    ASSERT_EQ(send("window intro handle default"), 0u);
    EXPECT_EQ(ask("status intro window handle"), std::to_string(WINDOW));
    ASSERT_EQ(send("put intro destination at 1 2 3 4"), 0u);
    EXPECT_EQ(ask("where intro destination"), "1 2 3 4");
    // Without a rectangle the destination goes back to the whole window.
    ASSERT_EQ(send("put intro destination"), 0u);
    EXPECT_EQ(ask("where intro destination"), "0 0 640 480");
    EXPECT_EQ(ask("status intro window visible"), "false");
    ASSERT_EQ(send("window intro state show"), 0u);
    EXPECT_EQ(ask("status intro window visible"), "true");
    ASSERT_EQ(send("window intro state hide"), 0u);
    EXPECT_EQ(ask("status intro window visible"), "false");
    // A volume above the maximum is accepted and cut to 1000.
    ASSERT_EQ(send("setaudio intro volume to 2000"), 0u);
    EXPECT_EQ(ask("status intro volume"), "1000");
    ASSERT_EQ(send("setaudio intro volume to 250"), 0u);
    EXPECT_EQ(ask("status intro volume"), "250");
    EXPECT_EQ(ask("info intro product"), "Video for Windows (Pellvane)");
    for (const char* word : {"realize", "update", "cue", "signal"})
        EXPECT_EQ(send(std::string(word) + " intro"), 0u) << word;
    // Aliases may be quoted, and neither commands nor aliases depend on the letters' case.
    EXPECT_EQ(ask("status \"intro\" mode"), "stopped");
    EXPECT_EQ(ask("STATUS INTRO MODE"), "stopped");
    // The alias is new, but the same file is already open as intro, and that counts as a
    // duplicate.
    EXPECT_EQ(send("open movies\\misc.avi type avivideo alias other"), MCIERR_DUPLICATE_ALIAS);
}

TEST_F(MciMovie, WhichStringsTheDeviceTakes)
{
    std::string path = movie("take.avi", 2, 20000);
    // Without the device open an .avi name alone is not enough.
    EXPECT_EQ(send("open " + path + " alias intro"), MCIERR_INVALID_DEVICE_NAME);
    ASSERT_EQ(send("open avivideo"), 0u);
    EXPECT_EQ(send("open " + path + " alias intro"), 0u);
    // Closing the device also closes the movie opened on it, as the next line shows.
    EXPECT_EQ(send("close avivideo"), 0u);
    EXPECT_EQ(send("status intro mode"), MCIERR_INVALID_DEVICE_NAME);
    // Naming the type is enough by itself, even with the device closed.
    EXPECT_EQ(send("open " + path + " type avivideo"), 0u); // the file name is the alias
    EXPECT_EQ(ask("status " + path + " mode"), "stopped");
    // Other devices, and a command without any name, are not taken by the movie device and end in
    // the same error.
    EXPECT_EQ(send("open cdaudio"), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(send("play"), MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(MciMovie, WithSkipMoviesTheDeviceDoesNotOpen)
{
    // Set after SetUp has bound the imports, so the variable must be read no earlier than the open
    // itself.
    env.set("KX5_SKIP_MOVIES", "1");
    std::string path = movie("skip.avi", 2, 20000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(send("open avivideo"), MCIERR_INVALID_DEVICE_NAME);
    EXPECT_EQ(send("open " + path + " alias intro"), MCIERR_INVALID_DEVICE_NAME);
    std::string log = testing::internal::GetCapturedStderr();
    // The refusal of the device is said once in the life of the process; the
    // open that nothing takes is a string of its own.
    EXPECT_NE(log.find("mciSendStringA \"open movies\\skip.avi alias intro\": no MCI device"), std::string::npos)
        << log;
}

} // namespace
} // namespace mci_movie_test
