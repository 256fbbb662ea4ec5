// DirectSound buffers through their method tables, mixed by calling the audio
// callback directly while SDL's own callback thread is paused.
#include "host/dx/dx_com.h"
#include "host/dx/dx_mem.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"
#include "host/runtime/settings.h"
#include "host/media/snd_dsound.h"
#include "host/dx/dx_records.h"
#include "host/media/snd_mix.h"
#include "kit/env.h"
#include "kit/guest.h"
#include "kit/host.h"
#include "mkgame/pe_builder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Drives the host's DirectSound through guest calls and checks the exact samples that come out of
// the mixer. The fixture loads a game image, creates the DirectSound object through its import
// slot and pauses SDL's thread, so buffers advance when a test asks for frames. Tests make buffers
// through the object's method table, write samples into guest memory either directly or through
// Lock, start them and compare the mixed frames, cursors and results. Two tests leave that
// pattern: one lets SDL's thread run against changing buffers, and one checks the order of
// shutdown. The last tests cover extra mixers and the setting that turns sound off.
void rt_bind_host_dx_com();
void rt_bind_host_snd_dsound();

namespace snd_dsound_test {
namespace {

constexpr uint32_t CREATE_SLOT = 0xc90800;

// Byte offsets into a COM method table with four bytes per entry, so Release, the third method, is
// at 8. The DS_ offsets belong to the DirectSound object and the B_ offsets to a buffer: DS_CREATE
// and B_GETCAPS are both 0x0c, and the object called decides which method runs.
enum : int {
    RELEASE = 0x08, DS_CREATE = 0x0c, DS_DUPLICATE = 0x14,
    B_GETCAPS = 0x0c, B_GETPOS = 0x10, B_GETFORMAT = 0x14, B_GETSTATUS = 0x24, B_LOCK = 0x2c, B_PLAY = 0x30, B_SETPOS = 0x34,
    B_SETFORMAT = 0x38, B_SETVOLUME = 0x3c, B_SETPAN = 0x40, B_SETFREQ = 0x44, B_STOP = 0x48,
};

// DirectSound's results and flags, the buffer description and the wave
// format's fields, pinned whole.
TEST(DsoundNumbers, ResultsFlagsAndRecordsWhole)
{
    // A record view built on address 0 gives each field's own offset as its address, so the layout
    // can be checked without any guest memory.
    const std::pair<uint32_t, uint32_t> words[] = {
        {DS_E_INVALIDCALL, 0x88780032}, {DS_E_NODRIVER, 0x88780078}, {DS_E_ALREADYINITIALIZED, 0x887800aa},
        {DSBCAPS_PRIMARYBUFFER, 1}, {DSBCAPS_LOCSOFTWARE, 8}, {DSBPLAY_LOOPING, 1}, {DSBLOCK_FROMWRITECURSOR, 1},
        {DSBLOCK_ENTIREBUFFER, 2}, {DSB_MAX_BYTES, 0x1000000}, {DSBUFFERDESC::size, 20},
        {DSBUFFERDESC(0).dwFlags().address(), 4}, {DSBUFFERDESC(0).dwBufferBytes().address(), 8},
        {DSBUFFERDESC(0).lpwfxFormat().address(), 16}, {WAVEFORMATEX::size, 18},
        {WAVEFORMATEX(0).nChannels().address(), 2}, {WAVEFORMATEX(0).nSamplesPerSec().address(), 4},
        {WAVEFORMATEX(0).nAvgBytesPerSec().address(), 8}, {WAVEFORMATEX(0).nBlockAlign().address(), 12},
        {WAVEFORMATEX(0).wBitsPerSample().address(), 14}, {WAVEFORMATEX(0).cbSize().address(), 16},
    };
    for (size_t i = 0; i < std::size(words); i++)
        EXPECT_EQ(words[i].first, words[i].second) << i;
}

// Holds one DirectSound object, made in SetUp, from which create and the duplicate calls get their
// buffers.
struct Snd : kit::guest_process {
    kit::guest_scratch scratch{0x200000};
    uint32_t ds = 0;

    void SetUp() override
    {
        mkgame::pe_builder pe = mkgame::game_image();
        pe.imports("DSOUND.dll", CREATE_SLOT, {{"DirectSoundCreate"}});
        ASSERT_NO_FATAL_FAILURE(load(pe));
        bind({rt_bind_host_dx_com, rt_bind_host_snd_dsound});
        uint32_t out = scratch.alloc(4);
        // The arguments are the device, the place for the new object and the outer object; the
        // first and last are null.
        const uint32_t w[3] = {0, out, 0};
        ASSERT_EQ(uint32_t(rt_call(CREATE_SLOT, w, 3)), DX_OK);
        ds = g_rd32(out);
        ASSERT_NE(ds, 0u);
        // The test runs the callback itself.
        SDL_PauseAudioDevice(snd_audio_device(), 1);
    }

    uint32_t call(uint32_t obj, int offset, std::initializer_list<uint32_t> args = {})
    {
        return kit::com_call(obj, offset, args);
    }
    // Fills the tag (1 for PCM), channels, rate and bits. The average byte rate at 8, the block
    // alignment at 12 and the extra size at 16 are not set, so a buffer can't depend on them; one
    // test sets the byte rate itself.
    uint32_t format(int channels, int bits, uint32_t rate)
    {
        uint32_t f = scratch.alloc(18);
        g_wr16(f, 1);
        g_wr16(f + 2, uint16_t(channels));
        g_wr32(f + 4, rate);
        g_wr16(f + 14, uint16_t(bits));
        return f;
    }
    // Returns the word written for the new buffer, which is 0 after a refusal. Callers that expect
    // a refusal pass result to see the code; the others notice a failure by the zero.
    uint32_t create(uint32_t flags, uint32_t bytes, uint32_t fmt, uint32_t* result = nullptr)
    {
        uint32_t desc = scratch.alloc(20), out = scratch.alloc(4);
        g_wr32(desc, 20);
        g_wr32(desc + 4, flags);
        g_wr32(desc + 8, bytes);
        g_wr32(desc + 16, fmt);
        uint32_t r = call(ds, DS_CREATE, {desc, out});
        if (result)
            *result = r;
        return g_rd32(out);
    }
    // A buffer holding the 16-bit stereo frames given.
    uint32_t stereo16(std::initializer_list<std::pair<int16_t, int16_t>> frames)
    {
        // Four bytes per frame, left sample first. The samples are written straight to the store,
        // so these tests don't depend on Lock. At 44100 Hz a source frame becomes exactly one
        // output frame.
        uint32_t b = create(0, uint32_t(frames.size() * 4), format(2, 16, 44100));
        uint32_t at = ds_buffer_at(b)->store->addr;
        for (auto [l, r] : frames) {
            g_wr16(at, uint16_t(l));
            g_wr16(at + 2, uint16_t(r));
            at += 4;
        }
        return b;
    }
    std::vector<int16_t> mix(int frames)
    {
        // The output starts as 12345 in every sample, so a stretch the mixer fails to write can't
        // pass for silence.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        snd_mix(nullptr, reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }
    // For methods whose first argument is a place for one word. With B_GETPOS it reads the play
    // cursor and leaves the write cursor out.
    uint32_t word(uint32_t obj, int offset)
    {
        uint32_t out = scratch.alloc(4);
        EXPECT_EQ(call(obj, offset, {out}), DX_OK);
        return g_rd32(out);
    }
};

TEST_F(Snd, EightBitMonoAt22050PlaysOnBothChannelsAt44100)
{
    uint32_t b = create(0, 4, format(1, 8, 22050));
    uint32_t at = ds_buffer_at(b)->store->addr;
    // Eight-bit samples are unsigned around 128: 192 becomes (192 - 128) * 256 = 16384, 64 becomes
    // -16384 and 128 is silence.
    const uint8_t bytes[4] = {192, 64, 128, 128};
    g_write(at, bytes, 4);
    ASSERT_EQ(call(b, B_PLAY, {0, 0, 0}), DX_OK);
    std::vector<int16_t> out = mix(5);
    // Two output frames per source frame, the odd ones halfway between.
    const std::vector<int16_t> want = {16384, 16384, 0, 0, -16384, -16384, -8192, -8192, 0, 0};
    // At half a source frame per output frame the positions are 0, 0.5, 1, 1.5 and 2. At 0.5 the
    // blend of 16384 and -16384 is 0, and at 1.5 the blend of -16384 and 0 is -8192.
    EXPECT_EQ(out, want);
}

TEST_F(Snd, PanAndVolumeExtremesSilenceASideOrAll)
{
    struct row {
        int offset;
        int32_t value;
        bool primary;
        int16_t left, right;
    };
    // Values are hundredths of a decibel: -2000 is -20 dB, a factor of 0.1, which turns 1000 into
    // 100. The extremes of 10000 must give true zeros, not just a very small rest. A positive pan
    // lowers the left side.
    const row rows[] = {
        {B_SETPAN, 10000, false, 0, 1000},
        {B_SETPAN, -10000, false, 1000, 0},
        {B_SETVOLUME, -10000, false, 0, 0},
        {B_SETVOLUME, -10000, true, 0, 0},
        {B_SETVOLUME, -2000, false, 100, 100},
        {B_SETPAN, 0, false, 1000, 1000},
    };
    uint32_t primary = create(DSBCAPS_PRIMARYBUFFER, 0, 0);
    ASSERT_NE(primary, 0u);
    for (const row& r : rows) {
        uint32_t b = stereo16({{1000, 1000}, {1000, 1000}});
        // The volume of the primary buffer applies to the whole mix, so the fourth row silences a
        // buffer that was itself left at full volume.
        ASSERT_EQ(call(r.primary ? primary : b, r.offset, {uint32_t(r.value)}), DX_OK);
        call(b, B_PLAY, {0, 0, 1});
        std::vector<int16_t> out = mix(2);
        EXPECT_EQ(out[2], r.left) << r.offset << " " << r.value;
        EXPECT_EQ(out[3], r.right) << r.offset << " " << r.value;
        // The primary outlives the row, so its volume must go back to 0, full level, or the rows
        // after it would be silent too.
        call(primary, B_SETVOLUME, {0});
        call(b, RELEASE);
    }
    // One step beyond either range is refused. Volume 1 would amplify, and 0 is the maximum.
    EXPECT_EQ(call(stereo16({{0, 0}}), B_SETPAN, {10001}), DX_E_INVALIDARG);
    EXPECT_EQ(call(stereo16({{0, 0}}), B_SETVOLUME, {1}), DX_E_INVALIDARG);
}

TEST_F(Snd, SumsClipInsteadOfWrapping)
{
    // Two looping buffers add up to 60000 on the left and -60000 on the right, beyond what 16 bits
    // hold; wrapped, the left would come out as -5536.
    for (int i = 0; i < 2; i++)
        call(stereo16({{30000, -30000}}), B_PLAY, {0, 0, 1});
    std::vector<int16_t> out = mix(3);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(Snd, DuplicatesShareOneStoreFreedWithTheLast)
{
    uint32_t b = stereo16({{100, 200}, {300, 400}});
    uint32_t out = scratch.alloc(4);
    ASSERT_EQ(call(ds, DS_DUPLICATE, {b, out}), DX_OK);
    uint32_t dup = g_rd32(out);
    // The test looks at the store through this pointer after the original buffer is gone. That
    // works because the duplicate still holds a reference.
    snd_store* store = ds_buffer_at(b)->store;
    EXPECT_EQ(ds_buffer_at(dup)->store, store);
    EXPECT_EQ(store->refs, 2);

    // Written through the original's Lock, heard through the duplicate.
    uint32_t p1 = scratch.alloc(4), n1 = scratch.alloc(4);
    // The last pointers are null: a caller that expects one region may leave the second out.
    ASSERT_EQ(call(b, B_LOCK, {0, 4, p1, n1, 0, 0, 0}), DX_OK);
    g_wr16(g_rd32(p1), 7000);
    // Releasing the original must drop one reference only, or the duplicate would play freed
    // memory.
    call(b, RELEASE);
    call(dup, B_PLAY, {0, 0, 0});
    EXPECT_EQ(mix(1)[0], 7000);

    // Read before the last release, because the store goes away with it.
    uint32_t addr = store->addr;
    call(dup, RELEASE);
    EXPECT_EQ(ds_buffer_at(dup), nullptr);
    // The two frames took eight bytes, so a request for eight gets the same address back once they
    // are free.
    EXPECT_EQ(dx_mem_alloc(8), addr); // the store's bytes are free again
}

TEST_F(Snd, NonLoopingStopsAtTheEndLoopingWraps)
{
    uint32_t once = stereo16({{1, 1}, {2, 2}});
    call(once, B_PLAY, {0, 0, 0});
    // Two frames of sound and then silence. A buffer that reaches its end stops by itself and goes
    // back to position 0.
    EXPECT_EQ(mix(4), (std::vector<int16_t>{1, 1, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(word(once, B_GETSTATUS), 0u);
    EXPECT_EQ(word(once, B_GETPOS), 0u);

    uint32_t loop = stereo16({{1, 1}, {2, 2}});
    call(loop, B_PLAY, {0, 0, DSBPLAY_LOOPING});
    // 5 is the playing bit, 1, together with the looping bit, 4.
    EXPECT_EQ(word(loop, B_GETSTATUS), 5u);
    EXPECT_EQ(mix(5), (std::vector<int16_t>{1, 1, 2, 2, 1, 1, 2, 2, 1, 1}));
    call(loop, B_STOP);
    EXPECT_EQ(mix(2), (std::vector<int16_t>{0, 0, 0, 0}));
    // Five frames through a two-frame loop end at frame 1, which is byte 4. An explicit stop keeps
    // that place, unlike reaching the end.
    EXPECT_EQ(word(loop, B_GETPOS), 4u); // the stop keeps the position
}

TEST_F(Snd, LockNearTheEndGivesTwoRegions)
{
    uint32_t b = create(0, 1000, format(2, 16, 44100));
    uint32_t p1 = scratch.alloc(4), n1 = scratch.alloc(4), p2 = scratch.alloc(4), n2 = scratch.alloc(4);
    // From 900 there are 100 bytes to the end of the 1000-byte buffer, so the other 200 continue
    // at its start.
    ASSERT_EQ(call(b, B_LOCK, {900, 300, p1, n1, p2, n2, 0}), DX_OK);
    uint32_t base = ds_buffer_at(b)->store->addr;
    EXPECT_EQ(g_rd32(p1), base + 900);
    EXPECT_EQ(g_rd32(n1), 100u);
    EXPECT_EQ(g_rd32(p2), base);
    EXPECT_EQ(g_rd32(n2), 200u);
    // An offset equal to the size is already outside the buffer.
    EXPECT_EQ(call(b, B_LOCK, {1000, 4, p1, n1, p2, n2, 0}), DX_E_INVALIDARG);
}

TEST_F(Snd, FrequencyBoundsAndTheFormatsRate)
{
    uint32_t b = create(0, 64, format(2, 16, 22050));
    // The accepted range is 100 to 100000, tried here one step outside at both ends. 0 is a
    // special value that brings back the rate of the buffer's format.
    EXPECT_EQ(call(b, B_SETFREQ, {99}), DX_E_INVALIDARG);
    EXPECT_EQ(call(b, B_SETFREQ, {100001}), DX_E_INVALIDARG);
    EXPECT_EQ(call(b, B_SETFREQ, {11025}), DX_OK);
    // Offset 0x20 is the method that reads the frequency back.
    EXPECT_EQ(word(b, 0x20), 11025u);
    EXPECT_EQ(call(b, B_SETFREQ, {0}), DX_OK);
    EXPECT_EQ(word(b, 0x20), 22050u);
}

TEST_F(Snd, AbsurdBuffersAreRefusedWithALogLine)
{
    struct row {
        uint32_t bytes;
        bool with_format;
    };
    // No bytes at all, less than one 4-byte frame, one byte over DSB_MAX_BYTES, the largest 32-bit
    // size, and a good size without a format.
    const row rows[] = {{0, true}, {3, true}, {0x1000001, true}, {0xFFFFFFFF, true}, {64, false}};
    for (const row& r : rows) {
        testing::internal::CaptureStderr();
        uint32_t result = 0;
        uint32_t b = create(0, r.bytes, r.with_format ? format(2, 16, 44100) : 0, &result);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, DX_E_INVALIDARG) << r.bytes;
        // Besides the error code, the caller must find no buffer in its out word.
        EXPECT_EQ(b, 0u);
        EXPECT_NE(log.find("CreateSoundBuffer: refused"), std::string::npos) << r.bytes;
    }
    // Odd formats are taken as the nearest one the mix plays.
    uint32_t b = create(0, 64, format(6, 24, 44100));
    ASSERT_NE(b, 0u);
    // Six channels come down to two and 24 bits to 16, so the frame size has to follow: 2 * 2 = 4
    // bytes.
    EXPECT_EQ(ds_buffer_at(b)->channels, 2);
    EXPECT_EQ(ds_buffer_at(b)->bits, 16);
    EXPECT_EQ(ds_buffer_at(b)->align, 4);
}

TEST_F(Snd, TheBufferTableHoldsFiveHundredTwelve)
{
    uint32_t result = 0;
    // No buffer is released, so the loop uses up the table. The next request must fail with a
    // result code and not take over a place in use.
    for (int i = 0; i < SND_SLOTS; i++)
        ASSERT_NE(create(0, 4, format(1, 8, 22050)), 0u) << i;
    EXPECT_EQ(create(0, 4, format(1, 8, 22050), &result), 0u);
    EXPECT_EQ(result, DX_E_OUTOFMEMORY);
}

// SDL's own callback thread mixes while the game thread changes the buffers:
// every change goes through the audio device lock (run under TSan to see).
TEST_F(Snd, TheAudioThreadMixesWhileBuffersChange)
{
    // SetUp paused SDL's thread; here it has to run, so this test checks for races and not for
    // samples.
    SDL_PauseAudioDevice(snd_audio_device(), 0);
    uint32_t b = stereo16({{100, 100}, {200, 200}, {300, 300}});
    uint32_t out = scratch.alloc(4);
    // The loop runs for about 300 ms with a pause of 1 ms in each round, which gives the audio
    // thread chances to mix between and during the changes.
    uint32_t end = SDL_GetTicks() + 300;
    while (SDL_GetTicks() < end) {
        call(b, B_PLAY, {0, 0, DSBPLAY_LOOPING});
        ASSERT_EQ(call(ds, DS_DUPLICATE, {b, out}), DX_OK);
        uint32_t dup = g_rd32(out);
        call(dup, B_PLAY, {0, 0, 0});
        call(b, B_SETPAN, {uint32_t(-500)});
        call(b, B_SETPOS, {4});
        SDL_Delay(1);
        // The duplicate is released while it may still be playing, so the mixer must not go on
        // using it.
        call(dup, RELEASE);
        call(b, B_STOP);
    }
    SDL_PauseAudioDevice(snd_audio_device(), 1);
    // The last round ended with a stop, so nothing may be playing, whatever the audio thread did
    // in between.
    EXPECT_EQ(word(b, B_GETSTATUS), 0u);
}

// The samples of the buffers lie in guest memory: at the program's end the
// mix stops before that memory goes, or the audio thread would read it after.
TEST(SndShutdown, TheAudioDeviceClosesBeforeGuestMemoryIsReleased)
{
    // Works without the Snd fixture, because the test reserves guest memory, opens the device and
    // shuts both down itself.
    kit::test_env env;
    ASSERT_EQ(rt_mem_reserve(), 0);
    ASSERT_EQ(snd_audio_open(), 1);
    ASSERT_NE(snd_audio_device(), 0u);
    rt_shutdown();
    EXPECT_EQ(snd_audio_device(), 0u);
    EXPECT_EQ(rt_base, nullptr);
    // Clears the mixer's state, so what this test set up doesn't carry over into a later one.
    snd_mix_reset();
}

TEST_F(Snd, ALoopWrapsAtItsFractionAndBlendsAcrossTheSeam)
{
    // 1.25 source frames per output frame over three frames: 0, 4000, 8000 on
    // the left, the same negated on the right.
    for (bool looping : {true, false}) {
        uint32_t b = stereo16({{0, 0}, {4000, -4000}, {8000, -8000}});
        // 55125 / 44100 is the step of 1.25 source frames.
        ASSERT_EQ(call(b, B_SETFREQ, {55125}), DX_OK);
        call(b, B_PLAY, {0, 0, looping ? DSBPLAY_LOOPING : 0});
        std::vector<int16_t> out = mix(6), left;
        for (size_t i = 0; i < out.size(); i += 2) {
            left.push_back(out[i]);
            // The right side must be the exact negative of the left, so the blend has to treat
            // both signs alike.
            EXPECT_EQ(out[i + 1], -out[i]) << i;
        }
        // Positions 0, 1.25, 2.5 (halfway to the first frame again), 3.75 (wrapped
        // to 0.75), 2, 3.25 (wrapped to 0.25). Without the loop the last frame
        // holds its value and the buffer stops at the end.
        const std::vector<int16_t> want = looping ? std::vector<int16_t>{0, 5000, 4000, 3000, 8000, 1000}
                                                  : std::vector<int16_t>{0, 5000, 8000, 0, 0, 0};
        // The values are linear blends: 1.25 is a quarter of the way from 4000 to 8000, so 5000,
        // and 0.75 is three quarters of the way from 0 to 4000, so 3000. In the loop, 2.5 mixes
        // 8000 with the first frame's 0 and gives 4000; without it the last frame holds at 8000.
        EXPECT_EQ(left, want) << looping;
        call(b, RELEASE);
    }
}

TEST_F(Snd, TheCursorsFollowThePositionAndTheWriteCursorLeadsWhilePlaying)
{
    uint32_t b = create(0, 2000, format(2, 16, 44100)); // 500 frames of 4 bytes
    uint32_t play = scratch.alloc(4), write = scratch.alloc(4);
    struct Case {
        uint32_t set;
        bool playing;
        // While a buffer plays, the write cursor is 1024 bytes ahead and wraps with the buffer:
        // 1600 + 1024 = 2624 becomes 624. Stopped, both cursors are equal.
        uint32_t play, write;
    } cases[] = {
        {400, true, 400, 400 + 1024},  {1600, true, 1600, (1600 + 1024) % 2000},
        {1600, false, 1600, 1600},      {403, true, 400, 1424}, // the position is in whole frames
        {0, false, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(b, B_SETPOS, {c.set}), DX_OK);
        // No frames are mixed between setting and reading the position, so the play cursor is
        // still where it was set, even in the playing cases.
        call(b, c.playing ? B_PLAY : B_STOP, {0, 0, DSBPLAY_LOOPING});
        ASSERT_EQ(call(b, B_GETPOS, {play, write}), DX_OK);
        EXPECT_EQ(g_rd32(play), c.play) << c.set;
        EXPECT_EQ(g_rd32(write), c.write) << c.set;
    }
    EXPECT_EQ(call(b, B_GETPOS, {0, 0}), DX_OK); // either cursor may be left out
}

TEST_F(Snd, LockFlagsTakeTheOffsetFromThePositionAndTheLengthFromTheBuffer)
{
    uint32_t b = create(0, 2000, format(2, 16, 44100));
    const uint32_t base = ds_buffer_at(b)->store->addr;
    ASSERT_EQ(call(b, B_SETPOS, {400}), DX_OK);
    call(b, B_PLAY, {0, 0, DSBPLAY_LOOPING});
    uint32_t p1 = scratch.alloc(4), n1 = scratch.alloc(4), p2 = scratch.alloc(4), n2 = scratch.alloc(4);
    struct Case {
        uint32_t offset, bytes, flags;
        uint32_t first_at, first, second_at, second;
    } cases[] = {
        {0, 100, DSBLOCK_FROMWRITECURSOR, base + 400, 100, 0, 0},
        {1900, 1800, DSBLOCK_FROMWRITECURSOR, base + 400, 1600, base, 200},
        {0, 4, DSBLOCK_ENTIREBUFFER, base, 2000, 0, 0},
        {1500, 4, DSBLOCK_ENTIREBUFFER, base + 1500, 500, base, 1500},
        {1500, 4, DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER, base + 400, 1600, base, 400},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(call(b, B_LOCK, {c.offset, c.bytes, p1, n1, p2, n2, c.flags}), DX_OK) << c.flags;
        EXPECT_EQ(g_rd32(p1), c.first_at) << c.offset << " " << c.flags;
        EXPECT_EQ(g_rd32(n1), c.first) << c.offset << " " << c.flags;
        EXPECT_EQ(g_rd32(p2), c.second_at) << c.offset << " " << c.flags;
        EXPECT_EQ(g_rd32(n2), c.second) << c.offset << " " << c.flags;
    }
    // A length one byte over the buffer is refused, not cut. The primary buffer can't be locked,
    // even with valid arguments.
    EXPECT_EQ(call(b, B_LOCK, {0, 2001, p1, n1, p2, n2, 0}), DX_E_INVALIDARG);
    uint32_t primary = create(DSBCAPS_PRIMARYBUFFER, 0, 0);
    EXPECT_EQ(call(primary, B_LOCK, {0, 4, p1, n1, p2, n2, DSBLOCK_ENTIREBUFFER}), DS_E_INVALIDCALL);
}

TEST_F(Snd, ThePrimaryBufferReportsAPcmFormatOfItsOwn)
{
    uint32_t primary = create(DSBCAPS_PRIMARYBUFFER, 0, 0);
    ASSERT_NE(primary, 0u);
    // The two bytes after the 18 of the format are there to show writes that go too far.
    uint32_t wfx = scratch.alloc(18 + 2), written = scratch.alloc(4);
    struct pcm {
        uint16_t tag, channels;
        uint32_t rate, avg;
        uint16_t align, bits, extra;
        bool operator==(const pcm&) const = default;
    };
    auto read = [&] {
        return pcm{g_rd16(wfx), g_rd16(wfx + 2), g_rd32(wfx + 4),
                   g_rd32(wfx + 8), g_rd16(wfx + 12), g_rd16(wfx + 14),
                   g_rd16(wfx + 16)};
    };
    // A size larger than the format is fine: the written count is the 18 bytes there are. The
    // defaults are 16-bit stereo at 22050 Hz, so 22050 * 4 = 88200 bytes a second.
    ASSERT_EQ(call(primary, B_GETFORMAT, {wfx, 100, written}), DX_OK);
    EXPECT_EQ(read(), (pcm{1, 2, 22050, 88200, 4, 16, 0}));
    EXPECT_EQ(g_rd32(written), 18u);
    uint32_t caps = scratch.alloc(20);
    ASSERT_EQ(call(primary, B_GETCAPS, {caps}), DX_OK);
    EXPECT_EQ(g_rd32(caps + 8), 16384u);

    // The game sets 44100 Hz mono 8-bit: the stored tag plays no part for the primary.
    uint32_t mono = format(1, 8, 44100);
    // Puts something other than PCM in the tag, which must not make the call fail.
    g_wr16(mono, 0x55);
    ASSERT_EQ(call(primary, B_SETFORMAT, {mono}), DX_OK);
    g_fill(wfx, 0xee, 18 + 2);
    // Ten bytes end in the middle of the 4-byte average rate, so its low half, 44100, arrives and
    // the 0xee filling after it remains. The written count still tells the full size.
    ASSERT_EQ(call(primary, B_GETFORMAT, {wfx, 10, written}), DX_OK);
    EXPECT_EQ(g_rd16(wfx + 2), 1);
    EXPECT_EQ(g_rd16(wfx + 8), 44100);
    EXPECT_EQ(g_rd16(wfx + 8 + 2), 0xeeee); // only the 10 bytes asked for
    EXPECT_EQ(g_rd32(written), 18u);

    // A secondary buffer gives back the format it was made with.
    uint32_t own = format(2, 16, 22050);
    // 12345 doesn't fit the other fields, where 88200 would. Getting it back, with the alignment
    // still 0, shows that the format is returned as given and not worked out again.
    g_wr32(own + 8, 12345);
    uint32_t b = create(0, 64, own);
    ASSERT_EQ(call(b, B_GETFORMAT, {wfx, 18, 0}), DX_OK);
    EXPECT_EQ(read(), (pcm{1, 2, 22050, 12345, 0, 16, 0}));
    EXPECT_EQ(call(b, B_SETFORMAT, {mono}), DS_E_INVALIDCALL);
}

// Extra mixers add to 32-bit sums in which left and right alternate. This one touches the left
// side and the next one the right, so the output shows which of them ran.
void mixer_a(int32_t* acc, int frames)
{
    for (int i = 0; i < frames; i++)
        acc[2 * i] += 10;
}
void mixer_b(int32_t* acc, int frames)
{
    for (int i = 0; i < frames; i++)
        acc[2 * i + 1] += 20;
}
// Adds nothing to the sound and just takes up a place in the list.
void mixer_c(int32_t*, int) {}

TEST_F(Snd, ExtraMixersAddToTheStream)
{
    EXPECT_EQ(snd_mix_add(mixer_a), 0);
    // Adding the same function twice is accepted but counts once: the mix below has 10 on the
    // left, not 20.
    EXPECT_EQ(snd_mix_add(mixer_a), 0);
    EXPECT_EQ(snd_mix_add(mixer_b), 0);
    EXPECT_EQ(snd_mix_add(mixer_c), 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{10, 20}));
    snd_mix_remove(mixer_a);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{0, 20}));
    // With the first mixer removed, two are left, so this one and the next bring the list to four.
    // The fifth is refused with -1. The plus sign turns each lambda into a plain function pointer.
    EXPECT_EQ(snd_mix_add(+[](int32_t*, int) {}), 0);
    EXPECT_EQ(snd_mix_add(+[](int32_t* acc, int) { acc[0]++; }), 0);
    EXPECT_EQ(snd_mix_add(+[](int32_t* acc, int) { acc[0]--; }), -1);
}

using SndOpen = kit::guest_process;

// Uses the bare process fixture, because Snd would already have created a DirectSound object in
// SetUp, before the setting is in place.
TEST_F(SndOpen, NoSoundSettingGivesNoDriver)
{
    env.set("KX5_NOSOUND", "1");
    uint32_t out = 0x200000;
    const uint32_t w[3] = {0, out, 0};
    // No game image is loaded here, so the host function is called directly and not through an
    // import slot. The second call must give the same answer as the first.
    EXPECT_EQ(uint32_t(ds_direct_sound_create(w, 3)), DS_E_NODRIVER);
    EXPECT_EQ(uint32_t(ds_direct_sound_create(w, 3)), DS_E_NODRIVER);
    EXPECT_EQ(g_rd32(out), 0u);
    EXPECT_EQ(snd_audio_open(), 0);
}

} // namespace
} // namespace snd_dsound_test
