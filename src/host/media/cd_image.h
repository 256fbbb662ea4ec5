// The disc image: a .cue sheet naming raw 2352-byte sector files or MP3 /
// FLAC track files (44100 Hz stereo), read as 16-bit stereo sectors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int CD_SECTOR_BYTES = 2352;
constexpr int CD_SECTOR_FRAMES = 588;
constexpr int CD_SECTOR_SAMPLES = CD_SECTOR_FRAMES * 2;
constexpr int CD_MAX_FILES = 100;
constexpr int CD_MAX_TRACKS = 99;
constexpr int CD_RUN = 16; // sectors read in one go

struct cd_image;
struct cd_music;

// The .cue to open (the setting, else the first .cue of the data folder's
// music folder, the data folder, then its parent), or null.
const char* cd_image_default_path(char* buf, size_t size);
// The first .cue of a folder by byte order of names, as "folder/name", or null.
const char* first_cue(const char* folder, char* buf, size_t size);

// The image, or null with the reason in *error.
cd_image* cd_image_open(const char* path, const char** error);
void cd_image_close(cd_image* image);
int cd_image_tracks(const cd_image* image);
int cd_image_is_audio(const cd_image* image, int track);
int32_t cd_image_track_lba(const cd_image* image, int track);
int32_t cd_image_track_len(const cd_image* image, int track);
int32_t cd_image_end_lba(const cd_image* image);
int cd_image_track_at(const cd_image* image, int32_t lba);
// Fills out with count sectors (count x 1176 samples, left and right) from
// lba on, silence where nothing is read; the sectors read from files.
int cd_image_read(cd_image* image, int32_t lba, int count, int16_t* out);

// Track files: 1 when the type word or the name's extension says MP3 / FLAC.
int cd_music_kind(const char* name, const char* type);
// Takes the open file; null (file closed) unless it decodes as 44100 Hz stereo.
cd_music* cd_music_open(FILE* file, const char* name, const char* type);
int32_t cd_music_sectors(cd_music* music);
// Reads up to count frames from frame on into out (cleared first); the frames read.
int64_t cd_music_read(cd_music* music, uint64_t frame, int64_t count, int16_t* out);
void cd_music_close(cd_music* music);
