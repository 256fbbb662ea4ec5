// The debugging aid debug.frame_log (KX5_FRAME_LOG, a file name): one line per
// presented frame with its number, the picture's hash, the values the layers
// above watch (the game's random state) and what the frame noted (the cars'
// poses), so that two runs can be compared frame by frame.
#pragma once
#include <cstdint>

// The picture's hash: FNV-1a over each row's 64-bit words (in the machine's
// order), then its bytes left over; the pitch's padding is left out.
uint64_t frame_log_hash(const uint8_t* pixels, int width_bytes, int height, int pitch);

// Whether the log is written (the setting is read once).
bool frame_log_on();
// A value written on every line as "name value"; a name given again replaces
// its reader. At most four.
void frame_log_watch(const char* name, uint32_t (*value)());
// Text added to the next line, after the watched values.
void frame_log_note(const char* text);
// Writes the frame's line (the presenter calls it for every presented frame).
void frame_log_frame(int frame, const uint8_t* pixels, int width_bytes, int height, int pitch);
// Closes the file and forgets the setting, the watches and the notes; for tests.
void frame_log_reset();
