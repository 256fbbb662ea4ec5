// The start-up routines of the game's initialiser table that build the
// platform library's global objects, and the constructors they run.
#pragma once
#include "game/engine/input.h"
#include "game/engine/texture_pages.h"
#include "game/engine/windows.h"
#include "game/engine/winmain.h"
#include "game/platform/sound.h"
#include "host/runtime/bind.h"

#include <cstdint>

// Global objects; the mouse (EN_MOUSE), the library slot (EN_LIBRARY), the
// application (EN_APP) and the texture records (EN_D3D_TEXTURES) are the engine's.
constexpr uint32_t PF_PAUSE_TEXT_STYLE = 0x510dd4;
constexpr uint32_t PF_AUDIO_SCREEN = 0x624edc;
constexpr uint32_t PF_JOYSTICK = 0xa82560;
constexpr uint32_t PF_CD_AUDIO = 0xc850bc;
constexpr uint32_t PF_DIALOG_A = 0x9f6c20, PF_DIALOG_B = 0x9f6cd8;
constexpr uint32_t PF_LOADER_TEXT_STYLE = 0xa2dbb4;
constexpr uint32_t PF_TEXTURE_DESCRIPTOR = 0x4e58a4; // names the records' constructor and size
// The sound-effect slot manager (sound_effects.h): its slots' element
// descriptor and the buffer budget it starts with.
constexpr uint32_t PF_SLOT_DESCRIPTOR = 0x4e62dc;
constexpr int32_t SFX_BUFFER_BUDGET = 24;

// The game's face name for its text styles.
constexpr uint32_t PF_FACE_NAME = 0x4e3670;

// Start-up routines with a record on the static object list.
uint32_t build_pause_text_style(const rt_callbacks* cb);
uint32_t build_audio_screen(const rt_callbacks* cb);
uint32_t build_mouse_library(const rt_callbacks* cb);
uint32_t build_joystick(const rt_callbacks* cb);
uint32_t build_library_slot(const rt_callbacks* cb);
uint32_t build_application(const rt_callbacks* cb);
uint32_t build_cd_audio(const rt_callbacks* cb);
uint32_t build_sound(const rt_callbacks* cb);
uint32_t build_dialog_a(const rt_callbacks* cb);
uint32_t build_dialog_b(const rt_callbacks* cb);
uint32_t build_net_session(const rt_callbacks* cb);
uint32_t build_loader_text_and_textures(const rt_callbacks* cb);
// The display object and the slot manager, built without a record.
uint32_t build_display(const rt_callbacks* cb);
uint32_t build_slot_manager(const rt_callbacks* cb);

// Constructors; each returns its object.
uint32_t construct_text_style(const rt_callbacks* cb, uint32_t style);
uint32_t construct_joystick(const rt_callbacks* cb, uint32_t joystick);
uint32_t construct_application(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
uint32_t construct_cd_audio(const rt_callbacks* cb, uint32_t cd);
uint32_t construct_sound(const rt_callbacks* cb, uint32_t sound);
uint32_t construct_display(const rt_callbacks* cb, uint32_t display);
