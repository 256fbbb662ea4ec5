// Pictures a failed test leaves behind for a person to look at.
#pragma once
#include <cstdint>
#include <string>

namespace kit {

// The folder under the build tree where failed tests leave their files.
std::string test_output_dir();

// Writes a picture of 16-bit RGB565 pixels (pitch in bytes) as the 24-bit
// BMP file <test_output_dir()>/<name>.bmp, making the folder; returns the
// file's path, or "" when it could not be written.
std::string write_rgb565_bmp(const std::string& name, const void* pixels, int width, int height, int pitch);

} // namespace kit
