// The settings store: "pellvane.ini" with an environment override per key.
#pragma once
#include <cstdio>

enum setting_env_kind { SETTING_VALUE, SETTING_INVERTED, SETTING_FLAG };

struct setting_key {
    const char* key;
    const char* env;
    setting_env_kind kind;
    const char* def;
    const char* help;
};

const char* settings_str(const char* key, const char* fallback);
int settings_int(const char* key, int fallback);
int settings_bool(const char* key, int fallback);
const char* settings_dir();
const char* settings_file();
const char* settings_registry_file();
// Every known key, in the order of the default file.
const setting_key* settings_keys(int* count);

// Parses settings text from a stream into the loaded entries (the loader's
// reading step); file names the stream in complaints.
void settings_parse(FILE* in, const char* file);
// Forgets everything loaded and cached; for tests that load again.
void settings_reset();

int qol_controller_default();
int qol_fix_crashes();
void qol_fixed(const char* name);
double qol_display_aspect();
int qol_display_scale();
int qol_display_active();
int qol_display_wide_width(int width, int height);
int qol_hidden_arenas();
int qol_unlock_hidden_cars();
int qol_play_morrowgast();
int qol_loop_music();
int qol_effects_gain();
int qol_music_gain();

// Hooks the layers above set before main. The controller default asks the
// controller back end how many joysticks are attached (none without it); the
// effects and music gains take the volume mixer's gains, 0..256 (full
// without it).
typedef int (*settings_count_fn)();
typedef int (*settings_gain_fn)();
void settings_set_joy_count(settings_count_fn fn);
void settings_set_mixer_gains(settings_gain_fn effects, settings_gain_fn music);

// Written by the display reader, read by the view code.
extern double view_widescreen_aspect;
