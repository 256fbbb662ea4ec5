// Pictures a failed test leaves behind for a person to look at.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// The folder under the build tree where failed tests leave their files.
std::string test_output_dir();

// Writes a picture of 16-bit RGB565 pixels (pitch in bytes) as the 24-bit
// BMP file <test_output_dir()>/<name>.bmp, making the folder; returns the
// file's path, or "" when it could not be written.
std::string write_rgb565_bmp(const std::string& name, const void* pixels, int width, int height, int pitch);

// A 24-bit BMP file as read, rows addressed top-down.
struct bmp {
    int width = 0, height = 0, bpp = 0;
    std::vector<uint8_t> bytes;
    uint32_t off = 0;
    // The blue, green, red bytes of a pixel, and the pixel as 0x00RRGGBB.
    const uint8_t* at(int x, int y) const;
    uint32_t rgb(int x, int y) const;
};
// Empty (width 0) when the file is no BMP.
bmp read_bmp(const std::string& path);
// The same, its bytes read into storage's memory: a buffer used again for
// picture after picture spares the sanitized process fresh pages for each.
bmp read_bmp(const std::string& path, std::vector<uint8_t> storage);

// Reads a BMP file (a screenshot, say) as rows of RGB565 pixels, top row
// first; empty when it cannot be read.
std::vector<std::vector<uint16_t>> read_bmp_rgb565(const std::string& path);

// A PCX file that ImageMagick makes from 0x00RRGGBB pixels (rows top-down)
// with the given options, say "-type TrueColor"; empty when the tool fails.
std::vector<uint8_t> magick_pcx(const std::string& dir, int width, int height, const std::vector<uint32_t>& rgb,
                                const std::string& options);

// The same pixels as a BMP file of ImageMagick without its 14-byte file
// header: the BITMAPINFO and rows that a resource compiler stores as a bitmap
// resource. Say "-type Palette" for a colour table. Empty when the tool fails.
std::vector<uint8_t> magick_dib(const std::string& dir, int width, int height, const std::vector<uint32_t>& rgb,
                                const std::string& options);

} // namespace kit
