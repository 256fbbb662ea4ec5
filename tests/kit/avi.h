// AVI files that ffmpeg makes for the movie tests, and the bytes its demuxer
// finds in them. The game's movie format itself is written by mkgame/avi.h.
#pragma once
#include "mkgame/avi.h"

#include <string>

namespace kit {

// Makes path with ffmpeg: `frames` frames of its test picture at width x
// height and fps, with the video options given ("-c:v rawvideo -pix_fmt
// bgr24"), and a sine tone as long as the pictures with the sound options
// given ("-c:a pcm_u8 -ar 11025 -ac 1"); empty sound options: no sound
// stream. True when ffmpeg succeeded.
bool ffmpeg_avi(const std::string& path, int width, int height, int fps, int frames, const std::string& video,
                const std::string& sound);

// The bytes ffmpeg's own demuxer finds in a stream of an AVI file ("v" or
// "a"), each chunk's data one after the other; empty when ffmpeg fails.
std::string ffmpeg_stream_bytes(const std::string& path, const std::string& stream);

} // namespace kit
