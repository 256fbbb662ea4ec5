// What every gameplay, match and car adapter runs before its module: the
// math tables loaded (start-up normally has) and the game's frame state copied
// into the math library.
#pragma once

// Loads the tables from KX5_DATA (or "disc/files") when they are missing,
// stopping the program with stop_text when they cannot be had; then copies
// ticks60 and the frame rate from guest memory on every call.
void host_sync(const char* stop_text);
// The game's data folder: KX5_DATA, or "disc/files".
const char* host_data_folder();

// The gameplay tables' stop text.
constexpr const char* GAMEPLAY_TABLES_STOP = "math tables (set KX5_DATA to the game's files)";
