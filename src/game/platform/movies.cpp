/*
 * Plays movies by sending MCI command strings, some fixed and some formatted into the caller's
 * guest frame. movie_init has to find the device before movie_play does anything; a play then
 * opens the movie, sets the volume, starts it and waits. MOVIE_OPEN tells whether a close command
 * is due, and MOVIE_PLAYING keeps the wait loop running until the completion notification or the
 * player's input clears it. One movie is handled at a time, so opening starts by closing the
 * previous one.
 */
#include "game/platform/movies.h"

#include "game/engine/calls.h"
#include "game/platform/surfaces.h"
#include "host/runtime/game_functions.h"
#include "host/runtime/guest_mem.h"

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t F_APPLICATION = 0xbdfcd0;
constexpr uint32_t ERROR_OPEN = 3, ERROR_QUERY = 2;
// The frame: the reply, then the command being formatted.
constexpr uint32_t S_REPLY = 0, S_COMMAND = 256;

uint32_t send(const rt_callbacks* cb, uint32_t command, uint32_t reply = 0, uint32_t size = 0, uint32_t window = 0)
{
    return en_call(cb, gf::mci_send_string_a, command, reply, size, window);
}

uint32_t main_window(const rt_callbacks* cb) { return en_call(cb, gf::ddraw_get_hwnd, F_APPLICATION); }

// The close command goes out only when a movie is open, but both words are cleared regardless, so
// calling this twice sends nothing more.
void close_movie(const rt_callbacks* cb)
{
    if (MOVIE_OPEN == 1)
        send(cb, PF_MOVIE_CLOSE_TEXT);
    MOVIE_OPEN = 0;
    MOVIE_PLAYING = 0;
}

} // namespace

// For "0 0 320 240" two tokens are skipped and 320 and 240 are read. Each character is reached
// only after the end test, so a reply that fills the buffer without a terminator still stops at
// length. A sign or letter where a number should start gives 0.
void pf_movie_source_size(const char* reply, size_t length, uint32_t* width, uint32_t* height)
{
    size_t i = 0;
    auto end = [&] { return i >= length || reply[i] == 0; };
    auto spaces = [&] {
        while (!end() && reply[i] == ' ')
            i++;
    };
    auto token = [&] {
        while (!end() && reply[i] != ' ')
            i++;
    };
    auto number = [&] {
        uint32_t v = 0;
        while (!end() && reply[i] >= '0' && reply[i] <= '9')
            v = v * 10 + uint32_t(reply[i++] - '0');
        return v;
    };
    spaces();
    token();
    spaces();
    token();
    spaces();
    *width = number();
    spaces();
    *height = number();
}

uint32_t movie_init(const rt_callbacks* cb)
{
    // No reply buffer and no notification window: only the result counts.
    const uint32_t r = send(cb, PF_MOVIE_CHECK_TEXT);
    MOVIE_AVAILABLE = r == 0 ? 1 : 0;
    return r;
}

uint32_t movie_set_double_size(const rt_callbacks*, uint32_t flag)
{
    MOVIE_DOUBLE = flag;
    return flag;
}

uint32_t set_movie_window(const rt_callbacks* cb, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const uint32_t reply = cb->frame + S_REPLY;
    // Cleared first, so a query that writes nothing is parsed as 0 by 0 and not from old frame
    // contents.
    g_fill(reply, 0, PF_MOVIE_REPLY);
    send(cb, PF_MOVIE_SOURCE_QUERY, reply, PF_MOVIE_REPLY);
    char text[PF_MOVIE_REPLY];
    g_read(reply, text, sizeof text);
    uint32_t source_w = 0, source_h = 0;
    pf_movie_source_size(text, sizeof text, &source_w, &source_h);
    if (width == uint32_t(-1))
        width = source_w;
    if (height == uint32_t(-1))
        height = source_h;
    // Doubling comes after the -1 defaults are resolved, so it applies to given sizes too: 320 by
    // 240 becomes 640 by 480.
    if (MOVIE_DOUBLE == 1) {
        width *= 2;
        height *= 2;
    }
    const uint32_t command = cb->frame + S_COMMAND;
    en_win(cb, "wsprintfA", {command, PF_MOVIE_PUT_TEMPLATE, x, y, width, height});
    return send(cb, command);
}

uint32_t open_movie(const rt_callbacks* cb, uint32_t name, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height)
{
    close_movie(cb);
    const uint32_t command = cb->frame + S_COMMAND;
    en_win(cb, "wsprintfA", {command, PF_MOVIE_OPEN_TEMPLATE, name, main_window(cb)});
    const uint32_t e = send(cb, command);
    if (e != 0) {
        fprintf(stderr, "kx5 movie: %s cannot be opened (MCI error %u); the game goes on without it\n",
                g_str(name, 260).c_str(), e);
        en_call(cb, gf::error_box, ERROR_OPEN, name);
        return 1;
    }
    MOVIE_OPEN = 1;
    en_call(cb, gf::movie_set_window, x, y, width, height);
    send(cb, PF_MOVIE_AFTER_PUT);
    // The open command has already been sent, so its buffer can take the length reply, or the
    // error text if the query fails.
    g_fill(command, 0, PF_MOVIE_REPLY);
    const uint32_t q = send(cb, PF_MOVIE_LENGTH_QUERY, command, PF_MOVIE_REPLY);
    if (q == 0) {
        MOVIE_LENGTH = en_call(cb, gf::crt_atoi, command);
    } else {
        en_win(cb, "mciGetErrorStringA", {q, command, PF_MOVIE_REPLY});
        fprintf(stderr, "kx5 movie: %s: %s\n", g_str(name, 260).c_str(), g_str(command, PF_MOVIE_REPLY).c_str());
        en_call(cb, gf::error_box, ERROR_QUERY, 0);
        MOVIE_OPEN = 0;
    }
    return MOVIE_OPEN == 0 ? 1 : 0;
}

// Returns -1 when movies are unavailable, 1 when input stopped the movie, and 0 otherwise, which
// covers a finished movie as well as one that was never started. Flags of 1 only flip to GDI, 2
// plays, and 0x12 plays without letting input stop it.
uint32_t movie_play(const rt_callbacks* cb, uint32_t name, uint32_t x, uint32_t y, uint32_t width,
                        uint32_t height, uint32_t flags)
{
    if (!MOVIE_AVAILABLE)
        return uint32_t(-1);
    if (en_call(cb, gf::hw3d_flag) != 0)
        return 0; // no movies under Direct3D
    if (flags & MOVIE_FLIP_TO_GDI)
        en_call(cb, gf::flip_to_gdi);
    if (!(flags & MOVIE_PLAY))
        return 0;
    en_call(cb, gf::input_reset_all);
    if (en_call(cb, gf::movie_open, name, x, y, width, height) != 0)
        return 0;
    const uint32_t command = cb->frame + S_COMMAND;
    // The volume word is scaled by ten: 70 is sent as 700.
    en_win(cb, "wsprintfA", {command, PF_MOVIE_VOLUME_TEMPLATE, 10 * MOVIE_VOLUME});
    send(cb, command);
    en_call(cb, gf::game_loop_run);
    if (send(cb, PF_MOVIE_PLAY_TEXT, 0, 0, main_window(cb)) != 0)
        return 0; // open until the next open or play closes it
    // Set only after the play command succeeded, since the loop below runs as long as this is 1.
    MOVIE_PLAYING = 1;
    en_call(cb, gf::input_reset_all);
    en_call(cb, gf::input_poll);
    uint32_t result = 0;
    // The emulated WaitMessage advances the movie and delivers its notification,
    // whose handler clears the playing word.
    while (MOVIE_PLAYING == 1) {
        // Any other result skips the input check and goes back to test the playing word.
        if (en_win(cb, "WaitMessage") != 1)
            continue;
        en_call(cb, gf::input_poll);
        // Also reached in the pass in which the notification arrived, so input present at that
        // moment still makes the result 1.
        if (!(flags & MOVIE_UNINTERRUPTIBLE) && en_call(cb, gf::any_input_present) != 0) {
            MOVIE_PLAYING = 0;
            result = 1;
        }
    }
    en_call(cb, gf::input_reset_all);
    // Sent only when input did not stop the movie, and before the close, while the movie is still
    // open.
    if (result == 0)
        send(cb, PF_MOVIE_AFTER_END);
    close_movie(cb);
    return result;
}

// Only ends the wait loop; movie_play itself closes the movie afterwards. The first word is handed
// back unchanged.
uint32_t movie_notify_done(const rt_callbacks*, uint32_t w0, uint32_t, uint32_t, uint32_t)
{
    MOVIE_PLAYING = 0;
    return w0;
}
