// The disc image over track files made by sox, ffmpeg and flac.
#include "host/media/cd_image.h"
#include "kit/disc.h"
#include "kit/env.h"
#include "kit/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cd_image_test {
namespace {

struct CdImage : kit::guest_process {
    kit::temp_dir dir;

    // A raw track file of sectors x 588 stereo frames of two tones.
    std::string raw(const std::string& name, int sectors, int tone = 300)
    {
        // Tracks made with different tones have different samples, so a read from the wrong file
        // shows up in the comparison.
        EXPECT_TRUE(kit::sox_track(dir.file(name), sectors, tone)) << name;
        return dir.file(name);
    }
    std::string mp3(const std::string& name, const std::string& from, const char* extra = "")
    {
        EXPECT_TRUE(kit::mp3_track(from, dir.file(name), extra)) << name;
        return dir.file(name);
    }
    std::string flac(const std::string& name, const std::string& from)
    {
        EXPECT_TRUE(kit::flac_track(from, dir.file(name))) << name;
        return dir.file(name);
    }
    std::vector<int16_t> samples_of(const std::string& path, int64_t first_sector, int sectors)
    {
        std::string bytes = kit::read_file(path);
        std::vector<int16_t> out(size_t(sectors) * CD_SECTOR_SAMPLES);
        size_t at = size_t(first_sector) * CD_SECTOR_BYTES;
        // The expected samples start as zeros, and the loop stops where the file has no whole
        // sample left, so whatever lies past its end is expected to be silence.
        for (size_t i = 0; i < out.size() && at + 2 * i + 1 < bytes.size(); i++)
            out[i] = int16_t(uint8_t(bytes[at + 2 * i]) | uint8_t(bytes[at + 2 * i + 1]) << 8);
        return out;
    }
    std::vector<int16_t> read(cd_image* im, int32_t lba, int count, int* got = nullptr)
    {
        // Filled with 999 so that a sample the read leaves unwritten does not pass for silence.
        std::vector<int16_t> out(size_t(count) * CD_SECTOR_SAMPLES, 999);
        int n = cd_image_read(im, lba, count, out.data());
        if (got)
            *got = n;
        return out;
    }
    cd_image* open(const std::string& text, const char** error = nullptr)
    {
        const char* e = nullptr;
        // The sheet is written to the same disc.cue on each call, next to the track files, so its
        // FILE lines can name them without a folder.
        cd_image* im = cd_image_open(dir.write("disc.cue", text).c_str(), &e);
        if (error)
            *error = e;
        return im;
    }
};

TEST_F(CdImage, OneRawFileWithAPregap)
{
    std::string bin = raw("disc.bin", 30);
    cd_image* im = open("FILE \"disc.bin\" BINARY\n"
                        "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    PREGAP 00:00:00\n    INDEX 00 00:00:10\n    INDEX 01 00:00:12\n"
                        "  TRACK 03 AUDIO\n    INDEX 01 00:00:20\n");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(cd_image_tracks(im), 3);
    EXPECT_EQ(cd_image_end_lba(im), 30);
    // An INDEX time is minutes, seconds and sectors, so 00:00:12 is sector 12. Track 1 ends where
    // track 2's pregap begins, at 10, and track 2 runs from its INDEX 01 to track 3: 20 - 12 = 8.
    // The two pregap sectors are in neither length, which is why the lengths add up to 28 and not
    // 30.
    const int32_t starts[] = {0, 12, 20}, lengths[] = {10, 8, 10};
    for (int t = 1; t <= 3; t++) {
        EXPECT_EQ(cd_image_track_lba(im, t), starts[t - 1]) << t;
        EXPECT_EQ(cd_image_track_len(im, t), lengths[t - 1]) << t;
    }
    // The number after the last track gives the end of the disc, and track 0, which does not
    // exist, has no length.
    EXPECT_EQ(cd_image_track_lba(im, 4), 30);
    EXPECT_EQ(cd_image_track_len(im, 0), 0);
    EXPECT_EQ(cd_image_track_at(im, 9), 1);
    EXPECT_EQ(cd_image_track_at(im, 10), 2); // in track 2's pregap
    EXPECT_EQ(cd_image_track_at(im, 29), 3);

    int got = 0;
    EXPECT_EQ(read(im, 12, 8, &got), samples_of(bin, 12, 8));
    EXPECT_EQ(got, 8);
    // Past the end is silence, and not counted.
    std::vector<int16_t> tail = read(im, 29, 3, &got);
    // Of sectors 29, 30 and 31 only the first is on the disc.
    EXPECT_EQ(got, 1);
    EXPECT_EQ(std::vector<int16_t>(tail.begin() + CD_SECTOR_SAMPLES, tail.end()),
              std::vector<int16_t>(2 * CD_SECTOR_SAMPLES, 0));
    cd_image_close(im);
}

TEST_F(CdImage, OneMp3FilePerTrack)
{
    const int sectors[] = {10, 7, 12};
    std::string cue;
    for (int t = 0; t < 3; t++) {
        std::string name = "t" + std::to_string(t + 1);
        mp3(name + ".mp3", raw(name + ".raw", sectors[t], 300 + 100 * t));
        cue += "FILE \"" + name + ".mp3\" MP3\n  TRACK 0" + std::to_string(t + 1) + " AUDIO\n    INDEX 01 00:00:00\n";
    }
    cd_image* im = open(cue);
    ASSERT_NE(im, nullptr);
    int32_t start = 0;
    for (int t = 1; t <= 3; t++) {
        // The encoder's delay and padding may shift the length by up to a sector.
        EXPECT_NEAR(cd_image_track_len(im, t), sectors[t - 1], 1) << t;
        EXPECT_EQ(cd_image_track_lba(im, t), start) << t;
        // Starts are added up from the lengths the image reports, not from those encoded: a track
        // one sector longer than its source must move the tracks behind it, leaving no gap or
        // overlap.
        start += cd_image_track_len(im, t);
    }
    EXPECT_EQ(cd_image_end_lba(im), start);
    cd_image_close(im);
}

TEST_F(CdImage, FlacTracksDecodeToTheirExactSamples)
{
    std::string r1 = raw("a.raw", 5), r2 = raw("b.raw", 6, 700);
    flac("a.flac", r1);
    flac("B.FLAC", r2);
    // The second name differs in case from the file on disk.
    cd_image* im = open("FILE a.flac\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                        "FILE b.flac FLAC\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_NE(im, nullptr);
    // The first FILE line has no type word, and its track must still be decoded and measured for
    // the second to start at 5.
    EXPECT_EQ(cd_image_track_lba(im, 2), 5);
    EXPECT_EQ(cd_image_track_len(im, 2), 6);
    EXPECT_EQ(read(im, 5, 6), samples_of(r2, 0, 6));
    // Across the boundary between the two files, in one call.
    std::vector<int16_t> want = samples_of(r1, 3, 2), second = samples_of(r2, 0, 2);
    // Disc sectors 3 and 4 are the last two of the first file, and 5 and 6 the first two of the
    // second.
    want.insert(want.end(), second.begin(), second.end());
    EXPECT_EQ(read(im, 3, 4), want);
    cd_image_close(im);
}

// flac writing to a pipe cannot go back to put the length in the header.
TEST_F(CdImage, FlacWithoutALengthInItsHeaderIsCountedByDecoding)
{
    std::string r = raw("p.raw", 7);
    ASSERT_TRUE(kit::run("(flac -s --force-raw-format --endian=little --sign=signed --channels=2 --bps=16 --sample-rate=44100 - < '" +
        r + "' > '" + dir.file("p.flac") + "')"));
    cd_image* im = open("FILE p.flac FLAC\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(cd_image_track_len(im, 1), 7);
    // Counting the length has taken the decoder to the end of the file, so this read and the next
    // both have to go back: first to the middle, then to the very start.
    EXPECT_EQ(read(im, 2, 3), samples_of(r, 2, 3));
    EXPECT_EQ(read(im, 0, 7), samples_of(r, 0, 7));
    cd_image_close(im);
}

TEST_F(CdImage, Mp3ReadsPastTheEndAreSilenceAndSeekingBackPlaysAgain)
{
    mp3("t.mp3", raw("t.raw", 6));
    cd_image* im = open("FILE t.mp3 MP3\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_NE(im, nullptr);
    std::vector<int16_t> first = read(im, 2, 2);
    // Makes sure there is sound here, or the last comparison could match silence with silence.
    EXPECT_NE(first, std::vector<int16_t>(first.size(), 0));
    int got = 0;
    std::vector<int16_t> beyond = read(im, 6, 2, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(beyond, std::vector<int16_t>(beyond.size(), 0));
    // An MP3 frame can draw on data from frames before it, so going back has to bring the decoder
    // to the same state for the samples to come out equal.
    EXPECT_EQ(read(im, 2, 2), first);
    cd_image_close(im);
}

TEST_F(CdImage, DataTracksAndNoneFilesAreSilent)
{
    std::string bin = raw("x.bin", 4);
    // A NONE file has no data to measure, so its length is taken from the REM SECTORS line. That
    // puts track 2 at sector 1000, and its four sectors end the disc at 1004.
    cd_image* im = open("FILE none NONE\nREM SECTORS 1000\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n"
                        "FILE x.bin BINARY\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(cd_image_is_audio(im, 1), 0);
    EXPECT_EQ(cd_image_is_audio(im, 2), 1);
    EXPECT_EQ(cd_image_track_lba(im, 2), 1000);
    EXPECT_EQ(cd_image_end_lba(im), 1004);
    int got = 0;
    std::vector<int16_t> silent = read(im, 10, 2, &got);
    EXPECT_EQ(silent, std::vector<int16_t>(silent.size(), 0));
    // These sectors lie inside the disc, but as on reads past the end, sectors filled with silence
    // are not counted.
    EXPECT_EQ(got, 0);
    EXPECT_EQ(read(im, 1000, 4), samples_of(bin, 0, 4));
    cd_image_close(im);
}

TEST_F(CdImage, RawFilesOfOddSizesPlayTheirWholeSectorsAndSaySo)
{
    std::string bin = raw("odd.bin", 3);
    FILE* f = fopen(bin.c_str(), "ab");
    // Three sectors of 2352 bytes are 7056, and these three bytes make the 7059 that the message
    // names. The part sector is left out of the length.
    fputs("xyz", f);
    fclose(f);
    testing::internal::CaptureStderr();
    cd_image* im = open("FILE odd.bin BINARY\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(cd_image_end_lba(im), 3);
    EXPECT_NE(log.find("odd.bin: 7059 bytes are not whole sectors"), std::string::npos) << log;
    cd_image_close(im);
}

TEST_F(CdImage, BadSheetsAreRefusedWithTheirReason)
{
    std::string bin = raw("ok.bin", 2);
    std::string mono = mp3("mono.mp3", bin, "-ac 1");
    std::string slow = mp3("slow.mp3", bin, "-ar 22050");
    const std::string track = " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n";
    std::string many;
    // The sheet has no tracks either, but the reason expected is the number of FILE lines.
    for (int i = 0; i < 101; i++)
        many += "FILE n NONE\n";
    struct row {
        std::string cue;
        const char* error;
    };
    // The INDEX rows try each limit: seconds end at 59, and sectors at 74, since 75 make a second.
    // A time that is missing or has only two fields is refused too. Track numbers must start at 1
    // and go up by one. ok.bin named as FLAC shows that the type word decides how a file is read,
    // whatever its extension.
    const row rows[] = {
        {"FILE missing.bin BINARY\n" + track, "cannot open a FILE of the .cue"},
        {"FILE mono.mp3 MP3\n" + track, "a music FILE of the .cue can't be decoded (44.1 kHz stereo MP3 / FLAC)"},
        {"FILE slow.mp3 MP3\n" + track, "a music FILE of the .cue can't be decoded (44.1 kHz stereo MP3 / FLAC)"},
        {"FILE ok.bin FLAC\n" + track, "a music FILE of the .cue can't be decoded (44.1 kHz stereo MP3 / FLAC)"},
        {track + "FILE ok.bin BINARY\n", "TRACK before FILE"},
        {"FILE ok.bin BINARY\n TRACK 01 AUDIO\n TRACK 03 AUDIO\n", "track numbers out of order"},
        {"FILE ok.bin BINARY\n TRACK 02 AUDIO\n", "track numbers out of order"},
        {"FILE ok.bin BINARY\n TRACK 01 AUDIO\n INDEX 01 00:60:00\n", "bad INDEX"},
        {"FILE ok.bin BINARY\n TRACK 01 AUDIO\n INDEX 01 00:00:75\n", "bad INDEX"},
        {"FILE ok.bin BINARY\n TRACK 01 AUDIO\n INDEX 01\n", "bad INDEX"},
        {"FILE ok.bin BINARY\n TRACK 01 AUDIO\n INDEX 01 1:2\n", "bad INDEX"},
        {"FILE ok.bin BINARY\nREM nothing here\n", "no tracks"},
        {many, "too many FILE lines"},
    };
    for (const row& r : rows) {
        const char* error = nullptr;
        cd_image* im = open(r.cue, &error);
        EXPECT_EQ(im, nullptr) << r.cue;
        EXPECT_STREQ(error, r.error) << r.cue;
        if (im) // an image opened by mistake must not outlive this case
            cd_image_close(im);
    }
    const char* error = nullptr;
    EXPECT_EQ(cd_image_open(dir.file("nothing.cue").c_str(), &error), nullptr);
    EXPECT_STREQ(error, "cannot open the .cue");
}

// Only a regular file is a track: a folder would read as hours of silence and
// a FIFO would keep the open waiting for a writer.
TEST_F(CdImage, FileLinesNamingAnythingButAFileAreRefused)
{
    dir.mkdir("sub");
    ASSERT_TRUE(kit::run("mkfifo '" + dir.file("pipe.bin") + "'"));
    const std::string track = " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n";
    // SUB and PIPE.BIN differ in case from what is on disk; the lookup must still find the folder
    // and the FIFO and refuse them. The message repeats the name as the sheet spells it. The MP3
    // and FLAC rows show that the check holds for decoded files as well as raw ones.
    const struct {
        const char* file; // the FILE line's words
        const char* name; // the name as read
    } cases[] = {
        {"\"\" BINARY", ""},     {". BINARY", "."},
        {".. BINARY", ".."},     {"sub BINARY", "sub"},
        {"SUB BINARY", "SUB"},   {"pipe.bin BINARY", "pipe.bin"},
        {"\"sub\" MP3", "sub"}, {"PIPE.BIN FLAC", "PIPE.BIN"},
    };
    for (const auto& c : cases) {
        const std::string line = std::string("FILE ") + c.file + "\n";
        // Captured anew for each case, so that each line has to produce its own message and
        // nothing else.
        testing::internal::CaptureStderr();
        const char* error = nullptr;
        EXPECT_EQ(open(line + track, &error), nullptr) << line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("kx5 cd: FILE \"") + c.name + "\" is not a regular file\n")
            << line;
        EXPECT_STREQ(error, "a FILE of the .cue is not a file") << line;
    }
}

TEST_F(CdImage, TheDefaultSheetIsTheFirstCueByName)
{
    std::string music = dir.mkdir("data/music");
    dir.write("data/music/b.cue", "");
    dir.write("data/music/A.CUE", "");
    // A dot sorts before any letter, so this name and the next would come first if hidden files
    // were counted.
    dir.write("data/music/.hidden.cue", "");
    dir.write("data/music/.cue", "");
    char buf[512];
    // A.CUE comes before b.cue although it was written later, and its extension counts in capitals
    // too.
    EXPECT_STREQ(first_cue(music.c_str(), buf, sizeof buf), (music + "/A.CUE").c_str());
    EXPECT_EQ(first_cue(dir.file("nowhere").c_str(), buf, sizeof buf), nullptr);
    env.set("KX5_CDIMAGE", "/some/disc.cue");
    // The variable's path is returned as given, with no look at whether the file exists: this test
    // does not create it.
    EXPECT_STREQ(cd_image_default_path(buf, sizeof buf), "/some/disc.cue");
}

} // namespace
} // namespace cd_image_test
