/*
 * Draws the game's pictures and synthesises its sounds, movie and music disc from arithmetic
 * alone, with no input files and no state kept between calls. Captions come from one glyph table,
 * which letter_rows also hands to other code such as the button bitmaps. The intro and screen
 * pictures both go through backdrop, which paints a gradient and then writes the title over it,
 * and picture_tim packs the result as a TIM. The movie and the disc are built piece by piece in
 * playing order: a picture chunk and then its sound, or a track's cue lines and then its sectors.
 */
#include "mkgame/game_art.h"

#include "mkgame/avi.h"
#include "mkgame/textures.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace mkgame {

namespace {

// A 5 x 7 font for the pictures' captions: capitals, digits, a few signs.
// Each glyph is seven rows of five bits, the leftmost pixel in bit 4.
struct glyph {
    char c;
    uint8_t rows[7];
};
// Both users search this table from the front and match the character exactly, so a lower-case
// letter, a comma or an arrow has no shape here. In a row the value 16 is the leftmost dot alone,
// and A's top row 14 (binary 01110) lights the middle three columns.
const glyph GLYPHS[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {'.', {0, 0, 0, 0, 0, 12, 12}},      {' ', {0, 0, 0, 0, 0, 0, 0}},
};

} // namespace

// On false the caller's rows are left untouched, so the result must be checked before they are
// read. A space is found like a letter: it returns true with seven empty rows.
bool letter_rows(char c, uint8_t rows[7])
{
    for (const glyph& g : GLYPHS)
        if (g.c == c) {
            for (int i = 0; i < 7; i++)
                rows[i] = g.rows[i];
            return true;
        }
    return false;
}

namespace {

// Packs three channels of 0..31 into one pixel and leaves bit 15 clear. For example (31, 30, 20)
// gives 31 + 30 * 32 + 20 * 1024 = 21471.
uint16_t rgb15(int r, int g, int b)
{
    // Without the clamp a channel above 31 would spill into its neighbour's bits, and a negative
    // one would set bits across the whole pixel.
    auto c = [](int v) { return uint16_t(std::min(31, std::max(0, v))); };
    return uint16_t(c(r) | c(g) << 5 | c(b) << 10);
}

// Writes text with its top left corner at (x, y). Only the glyphs' lit dots are written, so the
// picture shows through between the strokes.
void caption(picture& p, int x, int y, int scale, const std::string& text, uint16_t colour)
{
    for (char ch : text) {
        for (const glyph& g : GLYPHS) {
            if (g.c != ch)
                continue;
            for (int row = 0; row < 7; row++)
                for (int col = 0; col < 5; col++)
                    if (g.rows[row] >> (4 - col) & 1)
                        for (int dy = 0; dy < scale; dy++)
                            for (int dx = 0; dx < scale; dx++) {
                                // Each font dot becomes a square of scale x scale pixels.
                                const int px = x + col * scale + dx, py = y + row * scale + dy;
                                // Dots outside the picture are dropped one by one, so a caption
                                // that is too long or partly off the edge is cut and cannot write
                                // past the pixel vector.
                                if (px >= 0 && px < p.width && py >= 0 && py < p.height)
                                    p.pixels[size_t(py * p.width + px)] = colour;
                            }
        }
        // Five dots of glyph and one of gap, 24 pixels at scale 4. The step stands outside the
        // glyph search, so a character without a shape still takes up its place as a blank.
        x += 6 * scale;
    }
}

// A full-screen picture: a vertical gradient of two hues, diagonal bands,
// a frame and a centred caption.
picture backdrop(int r0, int g0, int b0, int r1, int g1, int b1, const std::string& title, int caption_y = 40)
{
    picture p;
    p.width = 640;
    p.height = 480;
    p.pixels.resize(size_t(p.width * p.height));
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            // The gradient moves in 32 steps of 15 rows each. t ends at 31 (479 * 32 / 480), so
            // the bottom row stops one step short of the second hue.
            const int t = y * 32 / p.height;
            // Pixels with the same x + y share a band, which makes the bands diagonal; they
            // alternate every 40 pixels. The lift goes to red and green only.
            const bool band = ((x + y) / 40) % 2 == 0;
            const int lift = band ? 2 : 0;
            int r = r0 + (r1 - r0) * t / 32 + lift, g = g0 + (g1 - g0) * t / 32 + lift, b = b0 + (b1 - b0) * t / 32;
            // The frame replaces the gradient and the band, so it is an even grey eight pixels
            // wide.
            if (x < 8 || y < 8 || x >= p.width - 8 || y >= p.height - 8)
                r = g = b = 28;
            p.pixels[size_t(y * p.width + x)] = rgb15(r, g, b);
        }
    // The width counts the gap after the last letter too, so the visible text sits two pixels left
    // of the true middle. A title of nine characters is 216 wide and starts at x = 212.
    const int scale = 4, width = int(title.size()) * 6 * scale;
    // The dark copy, two pixels right and down, is the shadow. It must be drawn first, since the
    // later caption overwrites the earlier one where they overlap.
    caption(p, (p.width - width) / 2 + 2, caption_y + 2, scale, title, rgb15(2, 2, 2));
    caption(p, (p.width - width) / 2, caption_y, scale, title, rgb15(31, 30, 20));
    return p;
}

} // namespace

std::vector<uint8_t> picture_tim(const picture& p)
{
    // The sizes are narrowed to 16 bits with a sign, so neither side may exceed 32767.
    return tim_image(p.pixels, int16_t(p.width), int16_t(p.height));
}

// i must be 0, 1 or 2: it indexes the titles unchecked. It also shifts the hues, so the top's red
// goes 2, 8, 14 and its blue 10, 7, 4.
picture intro_picture(int i)
{
    const char* titles[3] = {"QUISTMOOR", "PRESENTS", "VORRHAL 2"};
    return backdrop(2 + 6 * i, 2, 10 - 3 * i, 12, 4 + 4 * i, 2, titles[i]);
}

// screen must be 0 to 9, as it indexes the ten titles unchecked; a further screen needs its title
// added here, in the same order as the numbers.
picture screen_picture(int screen)
{
    const char* titles[] = {"VORRHAL 2", "SINGLE PLAYER", "CHOOSE ARENA", "CHOOSE CAR",
                            "OPPONENTS",  "WAITING",       "OPTIONS",      "HISTORY",
                            "THE WORLD",  "LINE-UP"};
    // The remainders spread the screens over different top hues while keeping each channel in
    // range. Screen 3 has hue 15 and starts from red 10, green 4 and blue 5.
    const int hue = screen * 5;
    // The title's buttons lie low on the screen, the others' high.
    return backdrop(4 + hue % 9, 3 + hue % 7, 12 - hue % 8, 1, 2 + hue % 5, 6, titles[screen], screen == 0 ? 40 : 432);
}

// Returns an eighth of a second of sound, 2756 samples at 22050 Hz. Apart from the three sounds
// with shapes of their own, s counts semitones above 220 Hz, so sound 12 is 440 Hz.
std::vector<uint8_t> sound_effect(int s, uint32_t rate)
{
    // A falling chirp for leaving, a click for moving, a rising pair for
    // accepting; other sounds a short tone each.
    const int frames = int(rate) / 8;
    std::vector<uint8_t> w(static_cast<size_t>(frames));
    for (int i = 0; i < frames; i++) {
        const double t = double(i) / rate;
        double f = 220.0 * std::exp2(s / 12.0);
        if (s == 27)
            f = 880.0 - 3000.0 * t;
        else if (s == 28)
            f = 1200.0;
        else if (s == 29)
            f = i < frames / 2 ? 660.0 : 990.0;
        // The volume falls in a straight line to almost nothing at the last sample, so the sound
        // ends without a click.
        const double envelope = 1.0 - double(i) / frames;
        const double v = std::sin(2 * std::numbers::pi * f * t) * envelope * 0.6;
        // 128 is silence in unsigned 8-bit PCM. The peak is 0.6 * 127, about 76 either side, so
        // the sum stays well inside a byte.
        w[size_t(i)] = uint8_t(128 + std::lround(v * 127));
    }
    return w;
}

// Forty pictures of 100000 microseconds make four seconds. Each picture's chunk is followed at
// once by the sound for the same tenth of a second, so a player finds the two side by side.
std::vector<uint8_t> intro_movie()
{
    avi_def d;
    d.us_per_frame = 100000; // 10 pictures a second
    d.fourcc = "IV32";
    d.width = 256;
    d.height = 192;
    // Format tag 1 is plain PCM, which the 8-bit unsigned samples made below must match.
    d.sound_tag = 1;
    d.channels = 1;
    d.rate = 11025;
    d.bits = 8;
    constexpr int FRAMES = 40;
    for (int f = 0; f < FRAMES; f++) {
        // The chunk names carry the stream's number: 00dc is a compressed picture of stream 0,
        // 01wb is sound of stream 1.
        d.chunks.push_back({"00dc", indeo3_frame(d.width, d.height, uint32_t(f + 1))});
        // A tenth of a second of a rising tone.
        std::vector<uint8_t> sound(d.rate / 10);
        // Time is counted from the start of the movie, not of the chunk, so the wave runs on
        // unbroken from one chunk to the next. Each chunk holds 1102 samples, the whole part of
        // 11025 / 10.
        for (size_t i = 0; i < sound.size(); i++) {
            const double t = double(f * int(sound.size()) + int(i)) / d.rate;
            sound[i] = uint8_t(128 + std::lround(std::sin(2 * std::numbers::pi * (200 + 40 * t) * t) * 60));
        }
        d.chunks.push_back({"01wb", sound});
    }
    return avi_bytes(d);
}

// Builds the cue sheet and the raw file in one pass, so that each track's start time in the sheet
// is the file's length at that moment. The file name in the sheet must stay the same as the one
// returned with the sectors.
std::vector<game_file> disc_image()
{
    // Track 1 holds the game's data (silent sectors); tracks 2 .. 14 are
    // music: a second of a scale of their own, track 11 (the title's) four seconds.
    constexpr int TRACKS = 14, SECTOR = 2352, FRAMES = 588;
    std::vector<uint8_t> bin;
    std::string cue = "FILE \"KX5.BIN\" BINARY\n";
    for (int t = 1; t <= TRACKS; t++) {
        // 75 sectors make one second: 75 * 588 stereo frames are 44100.
        const int sectors = t == 11 ? 75 * 4 : 75;
        // This must be read before the file grows for the track, or the index would point at the
        // track's end. Track 12 starts at sector 10 * 75 + 300 = 1050, written as 00:14:00.
        const int lba = int(bin.size() / SECTOR);
        char line[96];
        snprintf(line, sizeof line, "  TRACK %02d %s\n    INDEX 01 %02d:%02d:%02d\n", t,
                 t == 1 ? "MODE1/2352" : "AUDIO", lba / 4500, lba / 75 % 60, lba % 75);
        cue += line;
        // The track's first byte, kept as an offset because the resize may move the vector's
        // storage. The new sectors are zeros, which is all that track 1 needs.
        const size_t at = bin.size();
        bin.resize(at + size_t(sectors) * SECTOR, 0);
        if (t == 1)
            continue;
        const int total = sectors * FRAMES;
        // A note lasts a quarter of a second, so a one-second track plays four and track 11
        // sixteen, twice through its eight steps.
        const int note = 44100 / 4;
        for (int i = 0; i < total; i++) {
            // The track number shifts both the first step and the base pitch, which sets the tunes
            // apart. Steps are two semitones each: track 2 begins at step 2, six semitones above
            // 220 Hz, about 311 Hz.
            const int step = (i / note + t) % 8;
            const double f = 220.0 * std::exp2((t % 5 + step * 2) / 12.0);
            // Runs from 0 towards 1 within each note, so every note starts at full strength and
            // dies away before the next.
            const double in_note = double(i % note) / note;
            const double v = std::sin(2 * std::numbers::pi * f * i / 44100.0) * (1.0 - in_note) * 0.4;
            const int16_t left = int16_t(std::lround(v * 32767));
            // The right channel is the same wave at 0.7 of the left's strength.
            const int16_t right = int16_t(std::lround(v * 0.7 * 32767));
            uint8_t* s = bin.data() + at + size_t(i) * 4;
            // Low byte first, left before right, as CD audio sectors in a raw file are laid out:
            // four bytes a frame, 588 frames to the 2352 bytes of a sector.
            s[0] = uint8_t(left), s[1] = uint8_t(uint16_t(left) >> 8);
            s[2] = uint8_t(right), s[3] = uint8_t(uint16_t(right) >> 8);
        }
    }
    return {{"KX5.CUE", std::vector<uint8_t>(cue.begin(), cue.end())}, {"KX5.BIN", bin}};
}

} // namespace mkgame
