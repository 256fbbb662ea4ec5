/*
 * Writes the network log to stderr: net_log prints detail while the setting is on, and net_drop
 * prints refusals through a limiter whose counters are plain, unlocked globals.
 */
#include "host/net/net_log.h"

#include "host/net/net_sock.h"
#include "host/runtime/settings.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<int> log_switch{-1};
uint32_t window_start;
int window_printed;
int window_suppressed;

void print(const char* prefix, const char* fmt, va_list ap)
{
    char line[512];
    vsnprintf(line, sizeof line, fmt, ap);
    fprintf(stderr, "pellvane net: %s%s\n", prefix, line);
}

} // namespace

int net_log_on()
{
    int on = log_switch.load();
    if (on < 0) {
        on = settings_bool("debug.net_log", 0) ? 1 : 0;
        log_switch.store(on);
    }
    return on;
}

void net_log(const char* fmt, ...)
{
    if (!net_log_on())
        return;
    va_list ap;
    va_start(ap, fmt);
    print("", fmt, ap);
    va_end(ap);
}

void net_drop(const char* fmt, ...)
{
    uint32_t now = net_now_ms();
    // Unsigned subtraction keeps the window right when the clock wraps. With the log off, eight
    // refusals in one window print five lines and count three; the first refusal after the window
    // prints that total, then opens a new window with itself as its first line.
    if (now - window_start < 1000u) {
        if (window_printed >= 5 && !net_log_on()) {
            window_suppressed++;
            return;
        }
        window_printed++;
    } else {
        if (window_suppressed > 0)
            fprintf(stderr, "pellvane net: (%d more refused datagrams)\n", window_suppressed);
        window_start = now;
        window_suppressed = 0;
        window_printed = 1;
    }
    va_list ap;
    va_start(ap, fmt);
    print("refused: ", fmt, ap);
    va_end(ap);
}

void net_log_reset()
{
    log_switch.store(-1);
    window_start = 0;
    window_printed = 0;
    window_suppressed = 0;
}
