// Host paths: every game path maps to a path inside the data folder.
#pragma once
#include <cstddef>

// The host path of a game path, written into out (size bytes, always
// terminated when size > 0); a null game path gives the data folder itself.
// Components are matched ignoring letter case, then with '-' and '_' taken as
// equal. A path that climbs above the data folder with ".." gives "", which
// no file system call can open, so it reads as a file that cannot be found;
// so does a buffer too small for the data folder itself.
char* w32_host_path(const char* game_path, char* out, size_t size);
// As w32_host_path; *whole becomes false when a component did not fit in out
// (the path then names another file).
char* w32_host_path_whole(const char* game_path, char* out, size_t size, bool* whole);
const char* w32_data_root();
