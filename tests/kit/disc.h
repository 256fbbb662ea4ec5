// Disc-image samples: track files of raw 2352-byte sectors (two tones made by
// sox, or a plain byte pattern where no audio is needed), MP3 and FLAC tracks
// made from them by ffmpeg and flac, and the three-track disc the CD tests
// and fuzz targets share. Needs no test framework, so fuzz targets use it too.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

constexpr int DISC_SECTOR_BYTES = 2352;
constexpr int DISC_SECTOR_FRAMES = 588;
// The shared disc: 30 sectors in disc.bin; track 2 has a pregap from sector
// 10 and starts at 12, track 3 starts at 20.
constexpr int DISC_SECTORS = 30;
constexpr const char* DISC_CUE = "FILE disc.bin BINARY\n"
                                 " TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                 " TRACK 02 AUDIO\n  INDEX 00 00:00:10\n  INDEX 01 00:00:12\n"
                                 " TRACK 03 AUDIO\n  INDEX 01 00:00:20\n";

// Runs a shell command with its output dropped; true when it succeeded.
bool run(const std::string& cmd);

// Sectors whose byte i is i x 7 (mod 256), and `extra` bytes more of it.
std::vector<uint8_t> disc_pattern(int sectors, size_t extra = 0);
// sox: a raw track of sectors x 588 stereo 16-bit frames of two tones, tone
// and tone + 200 Hz; false when sox failed.
bool sox_track(const std::string& path, int sectors, int tone = 300);
// ffmpeg: an MP3 of a raw track; options go before the output (-ac 1, say).
bool mp3_track(const std::string& raw, const std::string& path, const std::string& options = "");
// flac: a FLAC of a raw track.
bool flac_track(const std::string& raw, const std::string& path);

// The shared disc in folder: disc.bin (sox's tones, or the byte pattern when
// tones is false) and disc.cue; the .cue's path, or "" when a file could not
// be made.
std::string write_disc(const std::string& folder, bool tones = true);

} // namespace kit
