/*
 * Keeps this machine's outgoing car packet in record 0 and applies packets received from the other
 * cars, which are stored in records 1 to 7. car_net_state fills the header, the sh_net_msg
 * functions queue messages behind it, and sh_net_flush ends the packet and hands it to the send
 * callback. packet_message_offset is the write position they share; a flush with reset, or a
 * players reset, returns it to 0. net_car_apply copies a packet into its record, sets the car from
 * the header and then passes each message to apply_message, which may itself queue a reply in
 * record 0.
 */
#include "game/shell/car_state_packet.h"

#include "game/cars/car_record.h"
#include "game/engine/player_lists.h"
#include "game/engine/session.h"
#include "host/runtime/game_functions.h"
namespace {

// Tables the messages index: a car's special-weapon slots and the level entities.
constexpr int32_t WEAPON_SLOTS = 8, LEVEL_ENTITIES = 50;
constexpr uint32_t FREEZE = 1, UNFREEZE = 3;

// a / b truncating toward zero; a zero divisor, which only a car that is not
// set up has, gives 0.
int32_t ratio(int32_t a, int32_t b)
{
    // The division is done in 64 bits because the smallest 32-bit value divided by -1 would
    // overflow. For example, -7 / 2 gives -3.
    return b ? int32_t(int64_t(a) / b) : 0;
}

// The game's 32-bit product, wrapping as its multiply does.
int32_t product(int32_t a, int32_t b)
{
    return int32_t(uint32_t(a) * uint32_t(b));
}

// The offset at which a message of n bytes goes, or -1 when it does not fit.
int32_t room(const ShellContext* c, int32_t limit)
{
    // The limits leave space for the end byte: a 4-byte message at offset 985 ends at 22 + 985 + 4
    // = 1011, and the end byte makes 1012, the largest packet. On -1 the callers drop their
    // message and leave the offset alone.
    const int32_t o = packet_message_offset;
    if (o > limit || o < 0) {
        if (c->cb_net_overflow)
            c->cb_net_overflow(c->user);
        return -1;
    }
    return o;
}

packet_message outgoing(int32_t o)
{
    return packet_message{packet_record(0).messages()[uint32_t(o)].address()};
}

void append4(const ShellContext* c, uint8_t a, uint8_t b, uint8_t cc)
{
    const int32_t o = room(c, CP_LIMIT_4);
    if (o < 0)
        return;
    const packet_message m = outgoing(o);
    m.mark() = CP_MARK;
    m.tag() = a;
    m.byte_2() = b;
    m.byte_3() = cc;
    packet_message_offset = o + 4;
}

// The two bytes after the tag are written only when the form has a 16-bit value.
void append8(const ShellContext* c, uint8_t a, const uint16_t* b, uint32_t value)
{
    const int32_t o = room(c, CP_LIMIT_8);
    if (o < 0)
        return;
    const packet_message m = outgoing(o);
    m.mark() = CP_MARK;
    m.tag() = a;
    // Without a 16-bit value these two bytes keep whatever the record held before, so a receiver
    // must not read them for such a tag.
    if (b)
        m.value_16() = *b;
    m.value_32() = value;
    packet_message_offset = o + 8;
}

// The reply to a score request for this machine: the new score A and its own id.
void score_reply(const ShellContext* c, uint32_t own_id)
{
    // The score is raised before the room check, so it counts even if the reply is dropped. The
    // reply carries the total, not the increase, so a later one brings the other machines up to
    // date.
    sh_call(c, gf::kills_inc, 0);
    const uint32_t v = sh_call(c, gf::kills_get, 0);
    const int32_t p = packet_message_offset;
    if (p > CP_LIMIT_8 || p < 0) {
        sh_call(c, gf::net_is_multiplayer);
        return;
    }
    const packet_message m = outgoing(p);
    m.mark() = CP_MARK;
    packet_message_offset = p + 1;
    m.tag() = 4;
    packet_message_offset = p + 2;
    m.value_16() = uint16_t(v);
    packet_message_offset = p + 4;
    m.value_32() = own_id;
    packet_message_offset = p + 8;
}

// The byte length of a message by its tag.
uint32_t message_length(uint8_t tag)
{
    // These lengths must match what the append functions write, or the reader loses its place. An
    // unknown tag skips just the mark and the tag, and reading goes on only if another mark
    // follows.
    switch (tag) {
    case 0: case 2: case 7: case 8: case 10: case 11: case 12: case 13: return 4;
    case 1: case 3: case 4: case 5: return 8;
    default: return 2;
    }
}

void apply_message(const ShellContext* c, packet_message m, uint32_t k, human_car car)
{
    const uint8_t tag = m.tag();
    const uint32_t list = net_session.players();
    const uint32_t b2 = m.byte_2(), b3 = m.byte_3();
    // Byte 2 is also taken as a signed value, so 0xff means -1; tags 7, 8 and 13 use this form.
    const uint32_t s2 = uint32_t(int32_t(int8_t(b2)));
    switch (tag) {
    case 0:
        if (!sh_call(c, gf::net_hosting))
            sh_call(c, gf::player_car_reset, k);
        break;
    case 1: {
        if (sh_call(c, gf::net_hosting))
            break;
        // Spawn points are the host's to give: from any other machine the message is ignored.
        const uint32_t host = net_host_id;
        // An id of all ones means the host is not known yet, and then no spawn message is
        // accepted.
        if (host == ~0u || uint32_t(car.net_player()) != host)
            break;
        const uint32_t id = m.value_32();
        const uint32_t x = sh_call(c, gf::player_slot_find, list, id);
        const human_car target{sh_call(c, gf::human_car_by_id, x)};
        target.spawn_point() = m.value_16();
        if (id == net_player_list{list}.local().id())
            packet_own_spawn = 1;
        break;
    }
    case 2:
        packet_marks[k] = 1;
        break;
    case 3: {
        const uint32_t own = net_player_list{list}.local().id();
        // Every receiver sees the request, but only the machine whose id it names answers.
        if (m.value_32() == own)
            score_reply(c, own);
        break;
    }
    case 4:
        sh_call(c, gf::kills_set, k, m.value_16().get());
        break;
    case 5:
        sh_call(c, gf::destroyed_count_set, k, m.value_16().get());
        break;
    case 7:
        sh_call(c, gf::car_fire_guns, k, s2);
        break;
    case 8:
        // The slot comes from the network and is signed, so both ends are checked; byte 3 below is
        // unsigned and needs only the upper bound.
        if (int32_t(s2) >= 0 && int32_t(s2) < WEAPON_SLOTS)
            sh_call(c, gf::car_fire_special_slot, k, s2);
        break;
    case 10:
        if (int32_t(b3) < LEVEL_ENTITIES)
            sh_call(c, gf::level_entity_hide, 400 + b2, b3);
        break;
    case 11:
        if (int32_t(b3) < LEVEL_ENTITIES)
            sh_call(c, gf::level_entity_show, b2, b3);
        break;
    case 12:
        sh_call(c, gf::car_flag84d, k);
        break;
    case 13:
        sh_call(c, gf::car_fire_third, k, s2);
        break;
    default:
        break;
    }
}

} // namespace

void car_net_state(ShellContext52* c52, uint32_t at, uint8_t is_human)
{
    const ShellContext* c = &c52->base;
    if (!is_human)
        return;
    const car_record car{at, true};
    const motion_block motion = car.motion();
    const car_state_packet r = packet_record(0);
    r.heading() = int16_t(motion.heading());
    r.health() = int16_t(car.stats().health());
    for (uint32_t i = 0; i < 3; i++)
        r.position()[i] = motion.position()[i];
    // The speed is sent as a percentage of top speed per tick, which makes it independent of the
    // sender's frame length. With a speed of 120, a top speed of 40 and 4 ticks, 12000 / 40 = 300
    // and 300 / 4 = 75.
    const int16_t speed = int16_t(ratio(motion.speed() * 100, car.stats().top_speed_tick()));
    r.speed_ratio() = int16_t(ratio(speed, int16_t(sh_call(c, gf::frame_ticks))));
    const int16_t turn = int16_t(ratio(motion.steering() * 100, car.stats().lock()));
    r.motion_ratio() = int16_t(ratio(turn, int16_t(sh_call(c, gf::frame_ticks))));
    // The top two bits are carried over from the record; the other fourteen are rebuilt from the
    // lowest bit of each control byte.
    uint16_t bits = r.control_bits() & CP_KEPT_BITS;
    for (uint32_t k = 0; k < 14; k++)
        bits |= uint16_t((guest::ref<uint8_t>(at + CP_CONTROL_BYTES[k]) & 1u) << k);
    r.control_bits() = bits;
}

void sh_net_msg_ab(const ShellContext* c, uint8_t a, uint8_t b)
{
    append4(c, a, b, 0);
}

void sh_net_msg_abc(const ShellContext* c, uint8_t a, uint8_t b, uint8_t cc)
{
    append4(c, a, b, cc);
}

void sh_net_msg_a32(const ShellContext* c, uint8_t a, uint32_t value)
{
    append8(c, a, nullptr, value);
}

void sh_net_msg_a16_32(const ShellContext* c, uint8_t a, uint16_t b, uint32_t cc)
{
    append8(c, a, &b, cc);
}

void sh_net_flush(const ShellContext* c, uint8_t reset)
{
    const uint32_t o = uint32_t(packet_message_offset.get());
    // The end byte is not counted in the offset, so without a reset the next message overwrites it
    // and follows those already queued.
    packet_record(0).messages()[o] = CP_END;
    // CP_SMALLEST is the 22-byte header plus the end byte, so 12 message bytes make a packet of
    // 35.
    if (c->cb_net_send)
        c->cb_net_send(c->user, CP_CLASS, CS_RECORDS, o + CP_SMALLEST);
    if (reset)
        sh_players_reset_ex(c, 0);
}

void sh_players_reset_ex(const ShellContext* c, uint8_t all)
{
    if (all) {
        for (uint32_t k = 0; k < CS_PLAYERS; k++) {
            const car_state_packet r = packet_record(k);
            r.heading() = 0;
            r.health() = 0;
            r.speed_ratio() = 0;
            r.motion_ratio() = 0;
            for (uint32_t i = 0; i < 3; i++)
                r.position()[i] = 0;
            // Even a full reset spares the top two control bits.
            r.control_bits() = r.control_bits() & CP_KEPT_BITS;
            r.messages()[0] = CP_END;
            for (uint32_t i = 1; i < CP_LARGEST - CP_HEADER; i++)
                r.messages()[i] = 0;
        }
        for (uint32_t k = 0; k < CS_PLAYERS; k++)
            packet_marks[k] = 0;
    }
    // This part runs for both kinds of reset: the queue is emptied and all eight stamps are set to
    // the current frame counter, or to 0 without a callback.
    packet_message_offset = 0;
    packet_record(0).messages()[0] = CP_END;
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        packet_stamps[k] = c->cb_frame_parity ? uint32_t(c->cb_frame_parity(c->user)) : 0;
    packet_own_spawn = 0;
}

void sh_players_reset(const ShellContext* c)
{
    sh_players_reset_ex(c, 1);
}

void net_car_apply(const ShellContext* c, uint32_t, uint32_t payload, uint32_t length, uint32_t k)
{
    // A peer's packet fits its record and names a remote car, or it is refused whole.
    if (k < 1 || k >= CS_PLAYERS || length < CP_SMALLEST || length > CP_LARGEST)
        return;
    const car_state_packet r = packet_record(k);
    const uint32_t at = sh_call(c, gf::carsys_human_get, k);
    const car_record car{at, true};
    const motion_block motion = car.motion();
    // The copy works in whole words, so the length is rounded up: 23 bytes become 6 words. The
    // record is larger than the largest packet and has room for this.
    sh_call(c, gf::copy_words, r.address(), payload, (length + 3) / 4);
    car.stats().health() = r.health();
    packet_stamps[k] = sh_call(c, gf::frame_parity);
    motion.heading() = r.heading();

    const int32_t x = r.position()[0], y = r.position()[1], z = r.position()[2];
    // The travel heading comes from the step between the old and new position, so it must be
    // worked out before x and y are overwritten.
    const uint32_t dx = uint32_t(x) - uint32_t(motion.x().get()), dy = uint32_t(y) - uint32_t(motion.y().get());
    motion.travel_heading() = int32_t(sh_call(c, gf::math_atan2, dx, dy));
    motion.x() = x;
    motion.y() = y;
    int32_t highest = car.wheel(0).z();
    for (int w = 0; w < 4; w++)
        if (car.wheel(w).z() > highest)
            highest = car.wheel(w).z();
    // The wheels are only ever raised: if even the greatest height is below the new z, all four
    // are set to z, otherwise they stay.
    if (highest < z)
        for (int w = 0; w < 4; w++)
            car.wheel(w).z() = z;

    const uint16_t bits = r.control_bits();
    for (int j = 0; j < 12; j++)
        guest::ref<uint8_t>(at + CP_CONTROL_BYTES[j]) = bits >> j & 1 ? 255 : 0;
    const int32_t f = bits >> CP_FREEZE_BIT & 1;
    // The pending state is 0 or -1, the negated freeze bit. Acting only on a change keeps repeated
    // packets from starting the countdown of 300 again.
    if (car.stats().pending_state() != -f) {
        const uint32_t type = car.type();
        if (!f) {
            car.controls().timed() = 0;
            sh_call(c, gf::carsys_freeze_set_state, type, UNFREEZE);
        } else {
            car.controls().timed() = 1;
            car.stats().timed_countdown() = 300;
            sh_call(c, gf::carsys_freeze_set_state, type, FREEZE);
            car.weapons().invisible_timer() = 0;
        }
        car.stats().pending_state() = int16_t(-f);
    }
    motion.height() = z;

    // The sender's ratios scaled back with this machine's statistics and frame length.
    const int16_t speed = int16_t(product(r.speed_ratio(), car.stats().top_speed_tick()) / 100);
    motion.speed() = speed;
    // With a received ratio of 75 and a top speed of 40, the speed per tick is 30; on a machine
    // with 2 ticks per frame it becomes 60.
    motion.speed() = int16_t(product(speed, int32_t(sh_call(c, gf::frame_ticks))));
    const int16_t turn = int16_t(r.motion_ratio() * car.stats().lock() / 100);
    motion.steering() = turn;
    motion.steering() = int16_t(product(turn, int32_t(sh_call(c, gf::frame_ticks))));

    // Messages are read only from the bytes this packet brought, never from an older one's.
    uint32_t o = 0;
    for (;;) {
        const packet_message m{r.messages()[o].address()};
        if (m.mark() != CP_MARK || CP_HEADER + o + 2 > length)
            break;
        const uint32_t n = message_length(m.tag());
        // A message cut off by the end of the packet is dropped along with anything after it.
        if (CP_HEADER + o + n > length)
            break;
        apply_message(c, m, k, human_car{at});
        o += n;
        // Stops before the next mark would be read from beyond the 990 message bytes of the
        // record.
        if (o > uint32_t(CP_LAST_MESSAGE))
            break;
    }
}
