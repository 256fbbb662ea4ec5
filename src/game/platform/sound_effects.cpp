/*
 * Keeps sound-effect requests in guest-memory slots and turns them into voice and buffer calls at
 * each update. sfx_start finds or makes the slot for a program and key and only records volume,
 * pan, pitch and flags in it. update_list later drops stopped and finished slots, then applies the
 * rest from the head of the list while the buffer budget lasts. Applying copies the slot and its
 * voice into host snapshots, works through the s_sfx_be table and writes the voice and cleared
 * flags back. The manager's head and tail must be linked before the first request.
 */
#include "game/platform/sound_effects.h"

#include "game/engine/calls.h"
#include "game/platform/sound.h"
#include "game/platform/sound_bank.h"
#include "game/platform/voices.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sentinels that hold no sound: usable slots start at 2, so 52 slots give 50 list entries.
constexpr int32_t HEAD = 0, TAIL = 1;

// The manager's lists live in guest memory; a link outside the 52 slots is
// taken as the tail, so a damaged list ends a walk instead of running wild.
struct slots {
    sfx_manager m;
    static int32_t link(guest::ref<int32_t> word)
    {
        const int32_t v = word;
        return v >= 0 && v < PF_SFX_SLOTS ? v : TAIL;
    }
    int32_t next(int32_t n) const { return link(m.next()[size_t(n)]); }
    int32_t prev(int32_t n) const { return link(m.prev()[size_t(n)]); }
    sfx_slot slot(int32_t n) const { return m.slot(n); }
    void add_count(int32_t d) const { m.count() += d; }

    // Joins the two neighbours and marks the slot free, but leaves the slot's own links as they
    // were. Must be called once per listed slot, because each call lowers the count. It does not
    // stop the voice.
    void unlink(int32_t n) const
    {
        m.in_use()[size_t(n)] = 0;
        const int32_t p = prev(n), x = next(n);
        m.next()[size_t(p)] = x;
        m.prev()[size_t(x)] = p;
        add_count(-1);
    }
    // Stops each sample of the slot's voice and forgets the voice; without a voice it makes no
    // calls. The slot stays listed until unlink, which drop calls next.
    void release(const rt_callbacks* cb, int32_t n) const
    {
        const sfx_slot s = slot(n);
        if (const uint32_t voice = s.voice()) {
            const uint32_t samples = sound_voice(voice).first_sample();
            const int32_t count = int32_t(sound_voice(voice).sample_count());
            for (int32_t i = 0; i < count; i++)
                en_call(cb, gf::sample_stop, guest::element<sound_sample>(samples, int32_t(i)).address());
        }
        s.voice() = 0;
    }
    void drop(const rt_callbacks* cb, int32_t n) const
    {
        release(cb, n);
        unlink(n);
    }
};

// Uses two passes so that stopped and finished sounds are gone before the budget is shared out.
// The buffer sum starts from zero on each update, so sounds that are already playing are counted
// again.
void update_list(const rt_callbacks* cb, uint32_t manager)
{
    const slots L{sfx_manager(manager)};
    // Each walk visits at most every slot once, whatever the links say.
    int32_t n = L.next(HEAD);
    for (int steps = 0; n != TAIL && steps < PF_SFX_SLOTS; steps++) {
        // Read before the slot can be dropped, so the walk does not depend on the links of a freed
        // slot.
        const int32_t after = L.next(n);
        const uint32_t voice = uint32_t(L.slot(n).voice());
        // A stop request removes the slot even if it never got a voice. A slot with neither a stop
        // request nor a voice is kept, as it still waits for its first apply in the second pass.
        if (L.slot(n).flags() & SFX_STOP) {
            if (voice) {
                const uint32_t samples = sound_voice(voice).first_sample();
                const int32_t count = int32_t(sound_voice(voice).sample_count());
                for (int32_t i = 0; i < count; i++)
                    en_call(cb, gf::dsbuf_stop, PF_SOUND, guest::element<sound_sample>(samples, int32_t(i)).buffer());
            }
            L.drop(cb, n);
        } else if (voice && !pf_voice_busy(cb, voice)) {
            // A voice without samples has nothing left that could sound.
            L.drop(cb, n);
        }
        n = after;
    }
    const int32_t budget = int32_t(sfx_manager(manager).budget());
    int32_t sum = 0;
    n = L.next(HEAD);
    for (int steps = 0; n != TAIL && steps < PF_SFX_SLOTS; steps++) {
        const int32_t after = L.next(n);
        if (sum >= budget) {
            L.drop(cb, n);
        } else {
            const int32_t buffers = L.slot(n).buffers();
            sum += buffers;
            // The budget is tested first, so a slot that does not fit is never applied. Dropping
            // gives its buffers back, and a smaller slot further down may still fit: with a budget
            // of 24 and 22 used, a slot of 4 would make 26 and is dropped, then a slot of 2 brings
            // the sum to 24. From there on the test above drops the remaining slots.
            if (sum > budget || en_call(cb, gf::sfx_slot_apply, L.slot(n).address()) != 0) {
                L.drop(cb, n);
                sum -= buffers;
            }
        }
        n = after;
    }
}

// The apply adapter's voice: a host copy of the voice and its samples,
// kept per apply so that an apply started inside another finds its own.
struct apply_frame {
    // The voice snapshot points into this vector, so it is usable only while the frame lives.
    std::vector<sfx_sample> samples;
};
apply_frame* s_apply = nullptr;

// Needs s_apply to be set, which sfx_slot_apply does. When no voice is had, the snapshot stays
// zeroed and the slot therefore ends up with voice 0.
int xb_make(uint32_t program, uint32_t key, voice_snapshot* out)
{
    const uint32_t voice = game_call(gf::group_alloc_voice, program, key);
    *out = voice_snapshot{};
    if (!voice)
        return 0;
    out->voice = voice;
    out->volume = int32_t(sound_voice(voice).volume());
    out->first_sample = sound_voice(voice).first_sample();
    // The count comes from guest memory; the clamp keeps a negative or oversized value from sizing
    // the vector.
    const int32_t count = std::clamp(int32_t(sound_voice(voice).sample_count()), 0, PF_BANK_MAX_SAMPLES);
    s_apply->samples.resize(size_t(count));
    for (int32_t i = 0; i < count; i++) {
        const uint32_t s = guest::element<sound_sample>(out->first_sample, int32_t(i)).address();
        s_apply->samples[size_t(i)] = {int32_t(sound_sample(s).volume()), int32_t(sound_sample(s).loop()),
                                       sound_sample(s).buffer()};
    }
    out->count = count;
    out->samples = s_apply->samples.data();
    return 1;
}

uint32_t xb_setvol(uint32_t buffer, int32_t v)
{
    return game_call(gf::dsbuf_set_volume, PF_SOUND, buffer, uint32_t(v));
}
uint32_t xb_setpan(const voice_snapshot* v, int32_t i, int32_t pan)
{
    return game_call(gf::sample_set_pan, guest::element<sound_sample>(v->first_sample, int32_t(i)).address(), uint32_t(pan));
}
uint32_t xb_setpitch(const voice_snapshot* v, int32_t i, int32_t pitch)
{
    return game_call(gf::sample_set_pitch, guest::element<sound_sample>(v->first_sample, int32_t(i)).address(), uint32_t(pitch));
}
// The callee writes its result to a guest address, so a word is pushed on the guest frame, seeded
// from the host value and copied back before the matching pop.
uint32_t xb_status(uint32_t buffer, uint32_t* out)
{
    const guest::ref<uint32_t> status(rt_frame_push(4));
    status = *out;
    const uint32_t r = game_call(gf::dsbuf_get_status, PF_SOUND, buffer, status.address());
    *out = status;
    rt_frame_pop(4);
    return r;
}
uint32_t xb_play(uint32_t buffer, uint32_t loop) { return game_call(gf::dsbuf_play, PF_SOUND, buffer, loop); }

// Multiplies as unsigned so that an overflow wraps to 32 bits instead of being undefined.
int32_t mul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

} // namespace

// The user pointer is null because the adapters find their frame through s_apply.
const sfx_be s_sfx_be = {nullptr, xb_make, xb_setvol, xb_setpan, xb_setpitch, xb_status, xb_play};

// Takes the natural logarithm and truncates toward zero: 64 gives 2000 * ln(64/127), about
// -1370.6, so -1370. A volume of 127 or more gives 0. A volume of 1 gives -9688, so the floor of
// -10000 is reached only by zero and negative input.
int32_t pf_sfx_volume_db(int32_t v)
{
    if (v <= 0)
        return -10000;
    const double db = 2000 * std::log(v / 127.0);
    if (!(db < 0))
        return 0;
    const int32_t t = db > -2147483648.0 ? int32_t(db) : -10000;
    return t <= -10000 ? -10000 : t;
}

// Takes the lowest free slot and links it in front of `before`; passing the tail appends. Returns
// -1 if `before` is out of range or no slot is free. Only the links, the in-use flag and the count
// are set, so the caller must fill in the record.
int32_t sfx_slot_alloc(uint32_t manager, int32_t before)
{
    const slots L{sfx_manager(manager)};
    if (before < 0 || before >= PF_SFX_SLOTS)
        return -1;
    for (int32_t n = 2; n < PF_SFX_SLOTS; n++) {
        if (L.m.in_use()[size_t(n)] == 1)
            continue;
        L.m.in_use()[size_t(n)] = 1;
        L.m.next()[size_t(n)] = before;
        // The old predecessor has to be saved here before the next line overwrites it; the line
        // after that reads it back. Into an empty list, slot 2 gets prev 0 and next 1, then
        // prev[1] and next[0] both become 2.
        L.m.prev()[size_t(n)] = L.prev(before);
        L.m.prev()[size_t(before)] = n;
        L.m.next()[size_t(L.prev(n))] = n;
        L.add_count(1);
        return n;
    }
    return -1;
}

// Returns the slot that already serves this program and key, or makes one with its voice and flags
// cleared. Gives 0 when the list is full and its last slot may not be displaced. A reused slot
// keeps its voice and pending flags.
uint32_t find_sfx_slot(const rt_callbacks* cb, uint32_t manager, uint32_t program, uint32_t key)
{
    const slots L{sfx_manager(manager)};
    int32_t n = L.next(HEAD);
    for (int steps = 0; n != TAIL && steps < PF_SFX_SLOTS; steps++, n = L.next(n))
        if (L.slot(n).program() == program && L.slot(n).key() == key)
            return L.slot(n).address();
    int32_t at = TAIL;
    // With room left, the new slot goes in front of the first one with rank1 <= 0 and rank2 < 0,
    // or at the end if there is none.
    if (L.m.count() < PF_SFX_LIST_MAX) {
        n = L.next(HEAD);
        for (int steps = 0; n != TAIL && steps < PF_SFX_SLOTS; steps++, n = L.next(n))
            if (L.slot(n).rank1() <= 0 && L.slot(n).rank2() < 0) {
                at = n;
                break;
            }
    } else {
        const int32_t last = L.prev(TAIL);
        if (last == HEAD)
            return 0;
        const int32_t r1 = L.slot(last).rank1(), r2 = L.slot(last).rank2();
        // The last slot gives way only if its ranks sort below (0, 0): rank1 0 with rank2 -1 is
        // dropped, while 0 with 0 stays and the request is refused.
        if (!(r1 < 0 || (r1 == 0 && r2 < 0)))
            return 0;
        L.drop(cb, last);
    }
    const int32_t fresh = sfx_slot_alloc(manager, at);
    if (fresh < 0)
        return 0;
    const sfx_slot s = L.slot(fresh);
    s.voice() = 0;
    s.flags() = 0;
    s.key() = key;
    s.program() = program;
    int32_t buffers = 0, rank2 = 0, rank1 = 0;
    // Cost and ranks come from the program's first voice; a program without voices costs no
    // buffers and ranks 0.
    if (sound_program(program).voice_count() > 0) {
        const sound_voice voice0(sound_program(program).first_voice());
        buffers = voice0.sample_count();
        rank2 = voice0.rank2();
        rank1 = voice0.rank1();
    }
    s.buffers() = buffers;
    s.rank2() = rank2;
    s.rank1() = rank1;
    return s.address();
}

// Only records the request; sound starts when an update applies the slot. Returns 1 when no slot
// is had, else 0.
uint32_t sfx_start(uint32_t bank, uint32_t index, uint32_t key, uint32_t volume, uint32_t pan, uint32_t pitch)
{
    const uint32_t program = game_call(gf::bank_program, bank, index);
    const uint32_t s = game_call(gf::sfx_slot_find, PF_SFX, program, key);
    if (!s)
        return 1;
    const sfx_slot slot(s);
    slot.volume() = int32_t(volume);
    slot.pan() = int32_t(pan);
    slot.pitch() = int32_t(pitch);
    slot.flags() |= SFX_PLAY | SFX_VOLUME | SFX_PAN | SFX_PITCH;
    return 0;
}

uint32_t update_sfx(const rt_callbacks* cb, uint32_t, uint32_t, uint32_t, uint32_t)
{
    update_list(cb, PF_SFX);
    return 0;
}

uint32_t stop_all_sfx()
{
    const slots L{sfx_manager(PF_SFX)};
    // Takes the head anew each time, since unlink moves the next slot up; the step limit ends the
    // loop on damaged links.
    for (int steps = 0; L.next(HEAD) != TAIL && steps < PF_SFX_SLOTS; steps++) {
        const int32_t head = L.next(HEAD);
        const sfx_slot s = L.slot(head);
        if (const uint32_t voice = s.voice())
            game_call(gf::voice_stop, voice, 0);
        s.voice() = 0;
        L.unlink(head);
    }
    return 0;
}

// Settings are applied before play, so a new sound starts with them in place. Each path clears the
// flags, and a result of 1 makes update_list drop the slot. SFX_STOP is not looked at here, as
// update_list acts on it beforehand.
uint32_t pf_sfx_slot_apply(sfx_slot_snapshot* s, const sfx_be* be)
{
    if (!be->make(s->program, s->key, s->voice)) {
        s->flags = 0;
        return 1;
    }
    const voice_snapshot* v = s->voice;
    if (s->flags & SFX_VOLUME) {
        // Voice, slot and sample volumes are scaled in two truncating steps: voice 100 and slot 64
        // give 6400 / 127 = 50, and a sample at 127 then gives 6350 / 127 = 50.
        const int32_t g = mul32(v->volume, s->volume) / 127;
        for (int32_t i = 0; i < v->count; i++) {
            const int32_t d = mul32(g, v->samples[i].volume);
            be->set_volume(v->samples[i].buffer, pf_sfx_volume_db(d < 127 ? 0 : d / 127));
        }
    }
    if (s->flags & SFX_PAN)
        for (int32_t i = 0; i < v->count; i++)
            be->set_pan(v, i, s->pan);
    if (s->flags & SFX_PITCH)
        for (int32_t i = 0; i < v->count; i++)
            be->set_pitch(v, i, s->pitch);
    if (s->flags & SFX_PLAY) {
        bool playing = false;
        // One sample still playing is enough to leave the whole voice alone, so a repeated request
        // does not restart it.
        for (int32_t i = 0; i < v->count && !playing; i++) {
            uint32_t status = 0;
            be->status(v->samples[i].buffer, &status);
            playing = status & 1;
        }
        if (!playing) {
            uint32_t r = 0;
            for (int32_t i = 0; i < v->count; i++)
                r = be->play(v->samples[i].buffer, v->samples[i].loop == 1 ? 1 : 0);
            if (r != 0) {
                s->flags = 0;
                return 1;
            }
        }
    }
    s->flags = 0;
    return 0;
}

// Changes only the snapshot, like the other request functions; pf_sfx_write_requests carries it to
// the guest slot.
uint32_t pf_sfx_request_play(sfx_slot_snapshot* s)
{
    s->flags |= SFX_PLAY;
    return 0;
}

// Asks for a stop, which update_list answers by stopping the buffers and dropping the slot.
uint32_t pf_sfx_request_2(sfx_slot_snapshot* s)
{
    s->flags |= SFX_STOP;
    return 0;
}

uint32_t pf_sfx_request_volume(sfx_slot_snapshot* s, int32_t volume)
{
    s->flags |= SFX_VOLUME;
    s->volume = volume;
    return 0;
}

uint32_t pf_sfx_request_pan(sfx_slot_snapshot* s, int32_t pan)
{
    s->flags |= SFX_PAN;
    s->pan = pan;
    return 0;
}

uint32_t pf_sfx_request_pitch(sfx_slot_snapshot* s, int32_t pitch)
{
    s->flags |= SFX_PITCH;
    s->pitch = pitch;
    return 0;
}

uint32_t sfx_stop_all_thunk(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return en_call(cb, gf::sfx_stop_all, w0, w1, w2, w3);
}

uint32_t sfx_update_thunk(const rt_callbacks* cb, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    return en_call(cb, gf::sfx_update, w0, w1, w2, w3);
}

// The voice pointer is left null; the caller must supply a voice_snapshot before applying, as
// sfx_slot_apply does.
sfx_slot_snapshot pf_sfx_slot_snapshot(uint32_t slot)
{
    return {sfx_slot(slot).program(),          nullptr,
            sfx_slot(slot).key(),              sfx_slot(slot).flags(),
            int32_t(sfx_slot(slot).volume()),  int32_t(sfx_slot(slot).pan()),
            int32_t(sfx_slot(slot).pitch())};
}

void pf_sfx_write_requests(uint32_t slot, const sfx_slot_snapshot& s)
{
    sfx_slot(slot).flags() = s.flags;
    sfx_slot(slot).volume() = uint32_t(s.volume);
    sfx_slot(slot).pan() = uint32_t(s.pan);
    sfx_slot(slot).pitch() = uint32_t(s.pitch);
}

uint32_t sfx_slot_apply(uint32_t slot)
{
    apply_frame frame;
    // The outer frame is saved and put back afterwards, so a nested apply cannot leave s_apply
    // pointing at its own dead frame.
    apply_frame* const saved = s_apply;
    s_apply = &frame;
    voice_snapshot voice{};
    sfx_slot_snapshot s = pf_sfx_slot_snapshot(slot);
    s.voice = &voice;
    const uint32_t r = pf_sfx_slot_apply(&s, &s_sfx_be);
    s_apply = saved;
    // Stored on failure too: after a failed play the slot holds the voice, so dropping it can
    // still stop the samples.
    sfx_slot(slot).voice() = voice.voice;
    sfx_slot(slot).flags() = s.flags;
    return r;
}
