// CD music: the cdaudio device driven through the game's WINMM imports, a
// range of tracks played with a monitor thread that loops the range (or
// hands its end to the game) and resumes a pause, and the game's music-CD
// object that plays one track at a time.
#pragma once
#include "host/gamelib/crt_records.h"
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t PF_CD = 0xc850bc;         // the CD audio object
constexpr guest::ref<uint32_t> music_track{0xc850e8}; // the current music track
// The CD audio object: the open device, the range of tracks it plays, the
// monitor thread that loops the range, and who is told of its end.
struct cd_audio : guest::record<cd_audio, 36> {
    using record::record;
    auto device() const { return field<uint32_t, 0>(); }
    auto first_track() const { return field<int32_t, 4>(); }
    // One past the last track, or -1 for the disc's end.
    auto end_track() const { return field<int32_t, 8>(); }
    auto volume() const { return field<uint32_t, 12>(); }
    auto monitor() const { return field<uint32_t, 16>(); }
    auto monitor_id() const { return field<uint32_t, 20>(); }
    auto open() const { return field<uint32_t, 24>(); }
    auto use_aux() const { return field<uint32_t, 28>(); }
    auto end_callback() const { return field<uint32_t, 32>(); }
};
// The music object: the library's music base object with the CD's method
// table.
using music_cd = music_object;
constexpr uint32_t PF_MUSIC_CD_METHODS = 0x4e62ac;
constexpr uint32_t PF_CD_DRIVE_TEMPLATE = 0x4e36f4, PF_CD_DEVICE_TYPE = 0x4e36f8;
constexpr uint32_t PF_CD_MONITOR = 0x4b902c;
constexpr uint32_t PF_CD_POLL_MS = 3000;
constexpr uint32_t MCIERR_CD_RETRY = 291; // the one error the user is asked about

// Command kinds.
enum : uint32_t { CDC_OPEN, CDC_PLAY, CDC_RESUME, CDC_PAUSE, CDC_STOP, CDC_SEEK, CDC_DOOR_OPEN, CDC_DOOR_CLOSE,
                  CDC_POLL };

uint32_t run_cd_command(const rt_callbacks* cb, uint32_t cd, uint32_t kind, uint32_t preset);
uint32_t cd_open(const rt_callbacks* cb, uint32_t cd, uint32_t letter);
uint32_t cd_play(const rt_callbacks* cb, uint32_t cd);
uint32_t cd_close(const rt_callbacks* cb, uint32_t cd);
uint32_t cd_find_aux_device(const rt_callbacks* cb, uint32_t cd, uint32_t want);
uint32_t cd_set_end_callback(const rt_callbacks* cb, uint32_t cd, uint32_t fn);
uint32_t cd_set_tracks(const rt_callbacks* cb, uint32_t cd, uint32_t first, uint32_t end);
uint32_t cd_get_mode(const rt_callbacks* cb, uint32_t cd, uint32_t out);
uint32_t cd_set_volume(const rt_callbacks* cb, uint32_t cd, uint32_t volume);
uint32_t cd_set_use_aux_volume(const rt_callbacks* cb, uint32_t cd, uint32_t flag);
uint32_t cd_monitor_thread(const rt_callbacks* cb, uint32_t parameter);
uint32_t music_cd_ctor(const rt_callbacks* cb, uint32_t music);
uint32_t music_cd_open(const rt_callbacks* cb, uint32_t music);
uint32_t music_cd_play_track(const rt_callbacks* cb, uint32_t music, uint32_t track);
uint32_t music_cd_pause(const rt_callbacks* cb, uint32_t music, uint32_t word);
uint32_t music_cd_resume(const rt_callbacks* cb, uint32_t music, uint32_t word);
