// The signals that ask the program to end: Ctrl+C (SIGINT), a closed terminal
// (SIGHUP) and a termination request (SIGTERM, as a window manager or a
// session's end sends it).
#pragma once
#include <cstdint>

// Called on a thread of its own when the program has to end at once: code is
// 128 + the first signal's number (130 for SIGINT, 143 for SIGTERM) and
// signal its name. It ends the process and does not return.
typedef void (*os_stop_fn)(int code, const char* signal);

// Catches the three signals. Each asks the program to close (the count of
// os_close_requests grows); a second one, or the program still running
// grace_ms after the first, calls stop, unless the program's own ending
// (exit) has begun by then. Later calls change nothing.
void os_signals_watch(os_stop_fn stop, uint32_t grace_ms);
// How many signals have asked the program to close so far.
int os_close_requests();
// The code a program that has ended should exit with: code itself, or, once
// a signal has asked it to close, 128 + the first signal's number, so that a
// script tells a Ctrl+C from a quit.
int os_exit_code(int code);
