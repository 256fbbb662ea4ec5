// The match event queue and the loop's guest globals: the queue that ends a
// round, the buffers of the frame and the accessors the game reads them by.
#pragma once
#include <cstdint>

constexpr uint32_t MT_IN_LOOP = 0x520e94;
constexpr uint32_t MT_CAMERA_VARIANT = 0x520e90;
constexpr uint32_t MT_FRAME_CAP = 0x520e98;
constexpr uint32_t MT_CUR_TABLE = 0x4e7c68;
constexpr uint32_t MT_MAIN_TABLE = 0x510e70;
constexpr uint32_t MT_BUFFER_A_RECORD = 0x518e74;
constexpr uint32_t MT_BUFFER_B_RECORD = 0x520e84;
constexpr uint32_t MT_BUFFER_A = 0x520e9c;
constexpr uint32_t MT_BUFFER_B = 0x551bdc;
constexpr uint32_t MT_TABLE_ENTRIES = 0x58291c;
constexpr uint32_t MT_EVENTS = 0x58a91c;
constexpr uint32_t MT_EVENT_COUNT = 0x58a93c;
constexpr uint32_t MT_ROUND_RESULT = 0x58a940;
constexpr uint32_t MT_ROUND_TICKS = 0x58a944;
constexpr uint32_t MT_PAUSE_OPEN = 0x510dc4;
constexpr uint32_t MT_NO_2D_DURING_3D = 0xc84da8;
constexpr int MT_EVENTS_MAX = 4;

// One entry of the queue; bytes +5..+7 are never written.
struct mt_event {
    int32_t delay; // 60 Hz ticks until the event falls due
    uint8_t code;  // what the loop returns when the event ends the round
    uint8_t unused[3];
};
static_assert(sizeof(mt_event) == 8);

// Host views of the loop's guest globals, shared by the accessors. Entry i of
// the queue lies at events_base[i + 1].
struct rt_env {
    int32_t* event_count;
    mt_event* events_base;
    uint8_t* round_result;
    int32_t* in_loop;
    int32_t* camera_variant;
    uint32_t* cur_table;
    int32_t* pause_open;
    uint32_t* main_table;
    uint32_t* buffer_a;
    uint32_t* buffer_b;
};

// Queues an event unless four are queued; the count after it.
int mt_rt_schedule_event(const rt_env* e, uint8_t code, int32_t delay);
void mt_rt_events_reset(const rt_env* e);
void mt_rt_buffers_init(const rt_env* e);
int32_t round_runs_get(const rt_env* e);
int32_t pause_open_get(const rt_env* e);
int32_t camera_variant_get(const rt_env* e);
uint32_t mt_rt_cur_buffer(const rt_env* e);
uint32_t mt_rt_screen_buffer();
uint32_t packet_buffer();
uint32_t ordering_table_entries();
