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

// Reads a BMP file (a screenshot, say) as rows of RGB565 pixels, top row
// first; empty when it cannot be read.
std::vector<std::vector<uint16_t>> read_bmp_rgb565(const std::string& path);

} // namespace kit
