/*
 * Turns test pictures into files and files back into pixels. SDL writes 16-bit frames as BMP files
 * and loads BMP files as RGB565 rows, while read_bmp keeps a file's raw bytes and parses just the
 * few header fields that bmp's accessors and its callers need. ImageMagick makes PCX and
 * bitmap-resource bytes through a temporary PPM file in the caller's folder. Failures on the SDL
 * and ImageMagick routes come back as an empty result.
 */
#include "kit/picture.h"

#include "kit/disc.h"
#include "kit/env.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace kit {

std::string test_output_dir()
{
    return PELLVANE_TEST_OUT;
}

std::string write_rgb565_bmp(const std::string& name, const void* pixels, int width, int height, int pitch)
{
    std::error_code ec;
    std::filesystem::create_directories(test_output_dir(), ec);
    // The surface borrows the caller's pixels instead of copying them, so freeing it below leaves
    // them alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<void*>(pixels), width, height, 16, pitch,
                                                        SDL_PIXELFORMAT_RGB565);
    if (!s)
        return "";
    std::string path = test_output_dir() + "/" + name + ".bmp";
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok ? path : "";
}

const uint8_t* bmp::at(int x, int y) const
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes of pixels and a
    // stride of 16.
    const int stride = (width * 3 + 3) & ~3;
    // Rows lie bottom first in the file, so y 0 of a 480-row picture is stored row 479. Nothing is
    // range-checked here; callers check size and coordinates first.
    return &bytes[off + size_t(height - 1 - y) * size_t(stride) + size_t(x) * 3];
}

uint32_t bmp::rgb(int x, int y) const
{
    const uint8_t* p = at(x, y);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bmp read_bmp(const std::string& path)
{
    return read_bmp(path, {});
}

bmp read_bmp(const std::string& path, std::vector<uint8_t> storage)
{
    bmp b;
    b.bytes = std::move(storage);
    // Straight into the picture's own bytes: the e2e cases read hundreds of
    // screenshots of a megabyte, and a copy of each through a string doubled
    // what the sanitized test process spent on them.
    if (FILE* f = fopen(path.c_str(), "rb")) {
        if (fseek(f, 0, SEEK_END) == 0) {
            const long size = ftell(f);
            rewind(f);
            b.bytes.resize(size_t(std::max(size, 0L)));
            // A short read trims the buffer to the bytes that arrived, so the size check below
            // counts real data.
            b.bytes.resize(fread(b.bytes.data(), 1, b.bytes.size(), f));
        }
        fclose(f);
    }
    const std::vector<uint8_t>& s = b.bytes;
    if (s.size() < 54 || s[0] != 'B' || s[1] != 'M')
        return b;
    // Header numbers are little-endian, so the loop starts at the highest byte: 36 00 00 00 reads
    // as 0x36, or 54.
    auto rd = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; i--)
            v = v << 8 | b.bytes[at + size_t(i)];
        return v;
    };
    b.off = rd(10, 4);
    b.width = int(rd(18, 4));
    b.height = int(rd(22, 4));
    b.bpp = int(rd(28, 2));
    return b;
}

std::vector<std::vector<uint16_t>> read_bmp_rgb565(const std::string& path)
{
    std::vector<std::vector<uint16_t>> rows;
    SDL_Surface* file = SDL_LoadBMP(path.c_str());
    if (!file)
        return rows;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_RGB565, 0);
    SDL_FreeSurface(file);
    if (!s)
        return rows;
    for (int y = 0; y < s->h; y++) {
        const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        rows.emplace_back(row, row + s->w);
    }
    SDL_FreeSurface(s);
    return rows;
}

namespace {

// The pixels as a PPM file converted by ImageMagick into format:path.
std::string magick(const std::string& dir, int width, int height, const std::vector<uint32_t>& rgb,
                   const std::string& options, const std::string& format)
{
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (uint32_t c : rgb) {
        ppm += char(c >> 16);
        ppm += char(c >> 8);
        ppm += char(c);
    }
    // The names are fixed, so calls that share a folder must not run at the same time.
    const std::string in = dir + "/magick_in.ppm", out = dir + "/magick_out." + format;
    FILE* f = fopen(in.c_str(), "wb");
    if (!f)
        return {};
    fwrite(ppm.data(), 1, ppm.size(), f);
    fclose(f);
    // The options stay outside the quotes so that "-type Palette" becomes two arguments.
    if (!run("convert '" + in + "' " + options + " '" + format + ":" + out + "'"))
        return {};
    return read_file(out);
}

} // namespace

std::vector<uint8_t> magick_pcx(const std::string& dir, int width, int height, const std::vector<uint32_t>& rgb,
                                const std::string& options)
{
    const std::string bytes = magick(dir, width, height, rgb, options, "PCX");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> magick_dib(const std::string& dir, int width, int height, const std::vector<uint32_t>& rgb,
                                const std::string& options)
{
    constexpr size_t FILE_HEADER = 14;
    const std::string bytes = magick(dir, width, height, rgb, options, "BMP3");
    if (bytes.size() <= FILE_HEADER)
        return {};
    return std::vector<uint8_t>(bytes.begin() + FILE_HEADER, bytes.end());
}

} // namespace kit
