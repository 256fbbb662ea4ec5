// The network log: detailed lines behind debug.net_log, and lines about
// refused datagrams, always printed but at most five a second.
#pragma once

// 1 when debug.net_log is on; read once, on the first call.
int net_log_on();
// "pellvane net: " and the text, when the log is on.
void net_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// "pellvane net: refused: " and the text, subject to the limiter; called from
// the network thread only.
void net_drop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Forgets the cached switch and the limiter, as a fresh process has them.
void net_log_reset();
