/*
 * Runs ffmpeg through the shell, either to encode a generated test picture and an optional tone
 * into an AVI file, or to copy one stream out to a temporary file whose bytes are returned.
 */
#include "kit/avi.h"

#include "kit/env.h"

#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

// The output is discarded, so a caller learns of a failure only from the result, which is true for
// exit status 0.
bool run(const std::string& command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

bool ffmpeg_avi(const std::string& path, int width, int height, int fps, int frames, const std::string& video,
                const std::string& sound)
{
    char source[160];
    snprintf(source, sizeof source, "-f lavfi -i testsrc=size=%dx%d:rate=%d", width, height, fps);
    std::string cmd = "ffmpeg -v error -y " + std::string(source);
    if (!sound.empty()) {
        char tone[160];
        // The division is done in double so that part seconds survive: 10 frames at 15 fps give a
        // tone of 0.6667 seconds.
        snprintf(tone, sizeof tone, " -f lavfi -t %.4f -i sine=frequency=440:sample_rate=44100",
                 double(frames) / fps);
        cmd += tone;
    }
    cmd += " -frames:v " + std::to_string(frames) + " " + video + " " + sound + " '" + path + "'";
    return run(cmd);
}

std::string ffmpeg_stream_bytes(const std::string& path, const std::string& stream)
{
    std::string out = path + "." + stream + ".raw";
    std::string format = stream == "v" ? "rawvideo" : "data";
    if (!run("ffmpeg -v error -y -i '" + path + "' -map 0:" + stream + " -c copy -f " + format + " '" + out + "'"))
        return "";
    std::string bytes = read_file(out);
    remove(out.c_str());
    return bytes;
}

} // namespace kit
