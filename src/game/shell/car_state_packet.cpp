#include "game/shell/car_state_packet.h"

#include "host/runtime/game_functions.h"
namespace {

// Tables the messages index: a car's special-weapon slots and the level entities.
constexpr int32_t WEAPON_SLOTS = 8, LEVEL_ENTITIES = 50;
constexpr uint32_t FREEZE = 1, UNFREEZE = 3;

uint32_t record(uint32_t k)
{
    return CS_RECORDS + CS_RECORD * k;
}

int32_t i16(const ShellContext* c, uint32_t a)
{
    return int16_t(sh_rd16(c, a));
}

// a / b truncating toward zero; a zero divisor, which only a car that is not
// set up has, gives 0.
int32_t ratio(int32_t a, int32_t b)
{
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
    const int32_t o = int32_t(sh_rd32(c, CS_OFFSET));
    if (o > limit || o < 0) {
        if (c->cb_net_overflow)
            c->cb_net_overflow(c->user);
        return -1;
    }
    return o;
}

void append4(const ShellContext* c, uint8_t a, uint8_t b, uint8_t cc)
{
    const int32_t o = room(c, CP_LIMIT_4);
    if (o < 0)
        return;
    const uint32_t m = CS_MESSAGES + uint32_t(o);
    sh_wr8(c, m, CP_MARK);
    sh_wr8(c, m + 1, a);
    sh_wr8(c, m + 2, b);
    sh_wr8(c, m + 3, cc);
    sh_wr32(c, CS_OFFSET, uint32_t(o + 4));
}

// The two bytes after the tag are written only when the form has a 16-bit value.
void append8(const ShellContext* c, uint8_t a, const uint16_t* b, uint32_t value)
{
    const int32_t o = room(c, CP_LIMIT_8);
    if (o < 0)
        return;
    const uint32_t m = CS_MESSAGES + uint32_t(o);
    sh_wr8(c, m, CP_MARK);
    sh_wr8(c, m + 1, a);
    if (b)
        sh_wr16(c, m + 2, *b);
    sh_wr32(c, m + 4, value);
    sh_wr32(c, CS_OFFSET, uint32_t(o + 8));
}

// The reply to a score request for this machine: the new score A and its own id.
void score_reply(const ShellContext* c, uint32_t own_id)
{
    sh_call(c, gf::kills_inc, 0);
    const uint32_t v = sh_call(c, gf::kills_get, 0);
    const int32_t p = int32_t(sh_rd32(c, CS_OFFSET));
    if (p > CP_LIMIT_8 || p < 0) {
        sh_call(c, gf::net_is_multiplayer);
        return;
    }
    const uint32_t m = CS_MESSAGES + uint32_t(p);
    sh_wr8(c, m, CP_MARK);
    sh_wr32(c, CS_OFFSET, uint32_t(p + 1));
    sh_wr8(c, m + 1, 4);
    sh_wr32(c, CS_OFFSET, uint32_t(p + 2));
    sh_wr16(c, m + 2, uint16_t(v));
    sh_wr32(c, CS_OFFSET, uint32_t(p + 4));
    sh_wr32(c, m + 4, own_id);
    sh_wr32(c, CS_OFFSET, uint32_t(p + 8));
}

// The byte length of a message by its tag.
uint32_t message_length(uint8_t tag)
{
    switch (tag) {
    case 0: case 2: case 7: case 8: case 10: case 11: case 12: case 13: return 4;
    case 1: case 3: case 4: case 5: return 8;
    default: return 2;
    }
}

void apply_message(const ShellContext* c, uint32_t m, uint32_t k, uint32_t car)
{
    const uint8_t tag = sh_rd8(c, m + 1);
    const uint32_t list = sh_rd32(c, NET_PLAYER_LIST);
    const uint32_t b2 = sh_rd8(c, m + 2), b3 = sh_rd8(c, m + 3);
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
        const uint32_t host = sh_rd32(c, NET_HOST_ID);
        if (host == ~0u || sh_rd32(c, car + CAR_NET_ID) != host)
            break;
        const uint32_t id = sh_rd32(c, m + 4);
        const uint32_t x = sh_call(c, gf::player_slot_find, list, id);
        const uint32_t target = sh_call(c, gf::human_car_by_id, x);
        sh_wr32(c, target + CAR_SPAWN, sh_rd16(c, m + 2));
        if (id == sh_rd32(c, list + NET_OWN_ID))
            sh_wr8(c, CS_OWN_SPAWN, 1);
        break;
    }
    case 2:
        sh_wr8(c, CS_MARKS + k, 1);
        break;
    case 3: {
        const uint32_t own = sh_rd32(c, list + NET_OWN_ID);
        if (sh_rd32(c, m + 4) == own)
            score_reply(c, own);
        break;
    }
    case 4:
        sh_call(c, gf::kills_set, k, sh_rd16(c, m + 2));
        break;
    case 5:
        sh_call(c, gf::destroyed_count_set, k, sh_rd16(c, m + 2));
        break;
    case 7:
        sh_call(c, gf::car_fire_guns, k, s2);
        break;
    case 8:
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

void car_net_state(ShellContext52* c52, uint32_t car, uint8_t is_human)
{
    const ShellContext* c = &c52->base;
    if (!is_human)
        return;
    const uint32_t r = record(0);
    sh_wr16(c, r + CP_HEADING, uint16_t(sh_rd32(c, car + CAR_HEADING)));
    sh_wr16(c, r + CP_HEALTH, uint16_t(sh_rd32(c, car + CAR_HEALTH)));
    for (uint32_t i = 0; i < 3; i++)
        sh_wr32(c, r + CP_POS + 4 * i, sh_rd32(c, car + CAR_POS + 4 * i));
    const int16_t speed = int16_t(ratio(i16(c, car + CAR_SPEED) * 100, int32_t(sh_rd32(c, car + CAR_STAT_492))));
    sh_wr16(c, r + CP_SPEED, uint16_t(ratio(speed, int16_t(sh_call(c, gf::frame_ticks)))));
    const int16_t motion = int16_t(ratio(i16(c, car + CAR_FIRST_MOTION_WORD) * 100, i16(c, car + CAR_STAT_412)));
    sh_wr16(c, r + CP_MOTION, uint16_t(ratio(motion, int16_t(sh_call(c, gf::frame_ticks)))));
    uint16_t bits = sh_rd16(c, r + CP_BITS) & CP_KEPT_BITS;
    for (uint32_t k = 0; k < 14; k++)
        bits |= uint16_t((sh_rd8(c, car + CP_CONTROL_BYTES[k]) & 1u) << k);
    sh_wr16(c, r + CP_BITS, bits);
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
    const uint32_t o = sh_rd32(c, CS_OFFSET);
    sh_wr8(c, CS_MESSAGES + o, CP_END);
    if (c->cb_net_send)
        c->cb_net_send(c->user, CP_CLASS, CS_RECORDS, o + CP_SMALLEST);
    if (reset)
        sh_players_reset_ex(c, 0);
}

void sh_players_reset_ex(const ShellContext* c, uint8_t all)
{
    if (all) {
        for (uint32_t k = 0; k < CS_PLAYERS; k++) {
            const uint32_t r = record(k);
            sh_fill(c, r, 0, CP_BITS);
            sh_wr16(c, r + CP_BITS, sh_rd16(c, r + CP_BITS) & CP_KEPT_BITS);
            sh_wr8(c, r + CP_HEADER, CP_END);
            sh_fill(c, r + CP_HEADER + 1, 0, CP_LARGEST - CP_HEADER - 1);
        }
        sh_fill(c, CS_MARKS, 0, CS_PLAYERS);
    }
    sh_wr32(c, CS_OFFSET, 0);
    sh_wr8(c, CS_MESSAGES, CP_END);
    for (uint32_t k = 0; k < CS_PLAYERS; k++)
        sh_wr32(c, CS_STAMPS + 4 * k, c->cb_frame_parity ? uint32_t(c->cb_frame_parity(c->user)) : 0);
    sh_wr8(c, CS_OWN_SPAWN, 0);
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
    const uint32_t r = record(k);
    const uint32_t car = sh_call(c, gf::carsys_human_get, k);
    sh_call(c, gf::copy_words, r, payload, (length + 3) / 4);
    sh_wr32(c, car + CAR_HEALTH, uint32_t(i16(c, r + CP_HEALTH)));
    sh_wr32(c, CS_STAMPS + 4 * k, sh_call(c, gf::frame_parity));
    sh_wr32(c, car + CAR_HEADING, uint32_t(i16(c, r + CP_HEADING)));

    const uint32_t x = sh_rd32(c, r + CP_POS), y = sh_rd32(c, r + CP_POS + 4), z = sh_rd32(c, r + CP_POS + 8);
    const uint32_t dx = x - sh_rd32(c, car + CAR_POS), dy = y - sh_rd32(c, car + CAR_POS + 4);
    sh_wr32(c, car + CAR_TRAVEL, sh_call(c, gf::math_atan2, dx, dy));
    sh_wr32(c, car + CAR_POS, x);
    sh_wr32(c, car + CAR_POS + 4, y);
    int32_t highest = int32_t(sh_rd32(c, car + CAR_LIFT[0]));
    for (uint32_t w : CAR_LIFT)
        if (int32_t(sh_rd32(c, car + w)) > highest)
            highest = int32_t(sh_rd32(c, car + w));
    if (highest < int32_t(z))
        for (uint32_t w : CAR_LIFT)
            sh_wr32(c, car + w, z);

    const uint16_t bits = sh_rd16(c, r + CP_BITS);
    for (int j = 0; j < 12; j++)
        sh_wr8(c, car + CP_CONTROL_BYTES[j], bits >> j & 1 ? 255 : 0);
    const int32_t f = bits >> CP_FREEZE_BIT & 1;
    if (i16(c, car + CAR_FREEZE) != -f) {
        const uint32_t type = sh_rd16(c, car + CAR_TYPE);
        if (!f) {
            sh_wr8(c, car + CAR_LOCK, 0);
            sh_call(c, gf::carsys_freeze_set_state, type, UNFREEZE);
        } else {
            sh_wr8(c, car + CAR_LOCK, 1);
            sh_wr16(c, car + CAR_HOLD, 300);
            sh_call(c, gf::carsys_freeze_set_state, type, FREEZE);
            sh_wr16(c, car + CAR_2172, 0);
        }
        sh_wr16(c, car + CAR_FREEZE, uint16_t(-f));
    }
    sh_wr32(c, car + CAR_POS + 8, z);

    // The sender's ratios scaled back with this machine's statistics and frame length.
    const int16_t speed = int16_t(product(i16(c, r + CP_SPEED), int32_t(sh_rd32(c, car + CAR_STAT_492))) / 100);
    sh_wr16(c, car + CAR_SPEED, uint16_t(speed));
    sh_wr16(c, car + CAR_SPEED, uint16_t(product(speed, int32_t(sh_call(c, gf::frame_ticks)))));
    const int16_t motion = int16_t(i16(c, r + CP_MOTION) * i16(c, car + CAR_STAT_412) / 100);
    sh_wr16(c, car + CAR_FIRST_MOTION_WORD, uint16_t(motion));
    sh_wr16(c, car + CAR_FIRST_MOTION_WORD, uint16_t(product(motion, int32_t(sh_call(c, gf::frame_ticks)))));

    // Messages are read only from the bytes this packet brought, never from an older one's.
    uint32_t o = 0;
    for (;;) {
        const uint32_t m = r + CP_HEADER + o;
        if (sh_rd8(c, m) != CP_MARK || CP_HEADER + o + 2 > length)
            break;
        const uint32_t n = message_length(sh_rd8(c, m + 1));
        if (CP_HEADER + o + n > length)
            break;
        apply_message(c, m, k, car);
        o += n;
        if (o > uint32_t(CP_LAST_MESSAGE))
            break;
    }
}
