/*
 * Carries an ordered, reliable message stream and a plain one over datagrams. A reliable message
 * waits in the queue, gets its sequence on entering the 32-slot window and stays there until
 * acknowledged; early arrivals wait in the reorder slots. Both arrays are indexed by sequence
 * modulo 32. The caller feeds in packets and must also tick the link regularly, because resends,
 * pings and bare acknowledgements leave only from there. nl_init comes first, nl_free last.
 */
#include "host/net/net_link.h"

#include <cstdlib>
#include <cstring>

// A reliable message not yet acknowledged, on the queue or in the window but not both. seq, sends
// and the times mean something only once fill_window has moved it.
struct nl_node {
    nl_node* next;
    uint16_t seq;
    uint16_t len;
    uint8_t sends;
    uint32_t last_send;
    uint32_t deadline;
    uint8_t payload[NW_MAX_PAYLOAD];
};

struct nl_held {
    uint16_t seq;
    uint16_t len;
    uint8_t payload[NW_MAX_PAYLOAD];
};

namespace {

// Signed distance from b to a on the 16-bit circle, so comparisons survive the wrap: diff16(2,
// 65534) is 4.
int16_t diff16(uint16_t a, uint16_t b)
{
    return int16_t(uint16_t(a - b));
}

void send_packet(nl_link* l, uint8_t type, uint16_t seq, const uint8_t* payload, int len, const nl_out* out)
{
    nw_header h = {type, l->local, l->remote, l->session, seq, l->expected, 0};
    // The ack field is the next sequence wanted, and bit j stands for the one j + 1 after it:
    // expecting 10 while holding 12 sets bit 1.
    for (int j = 0; j < NL_WINDOW; j++) {
        uint16_t s = uint16_t(l->expected + 1 + j);
        const nl_held* held = l->reorder[s % NL_WINDOW];
        if (held && held->seq == s)
            h.sack |= 1u << j;
    }
    uint8_t dg[NW_MAX_DATAGRAM];
    nw_hdr_write(dg, &h);
    if (len > 0)
        memcpy(dg + NW_HEADER, payload, size_t(len));
    out->send(out->user, dg, NW_HEADER + len);
    l->ack_owed = false;
}

// The time-out of a node sent `sends` times so far: doubled once per resend.
uint32_t node_timeout(const nl_link* l, uint8_t sends)
{
    uint32_t t = l->rto;
    for (int i = 1; i < sends && t < NL_RTO_MAX; i++)
        t *= 2;
    return t < NL_RTO_MAX ? t : uint32_t(NL_RTO_MAX);
}

void transmit(nl_link* l, nl_node* n, uint32_t now, const nl_out* out)
{
    uint32_t t = node_timeout(l, n->sends);
    n->last_send = now;
    n->sends++;
    n->deadline = now + t;
    send_packet(l, NW_REL_DATA, n->seq, n->payload, n->len, out);
}

void rtt_sample(nl_link* l, uint32_t sample)
{
    // Also drops a pong whose echoed time lies ahead of now, which wraps to a huge unsigned value.
    if (sample > 10000)
        return;
    // A first sample of 80 gives srtt 80, rttvar 40 and a time-out of 240; a following 120 gives
    // srtt 680 / 8 = 85, rttvar 160 / 4 = 40 and 245.
    if (l->srtt == 0) {
        l->rttvar = sample / 2;
        l->srtt = sample ? sample : 1;
    } else {
        uint32_t old = l->srtt;
        uint32_t sum = 7 * old + sample;
        l->srtt = sum / 8;
        if (sample < old) {
            l->rttvar = (3 * l->rttvar + old - sample) / 4;
            // An srtt of 0 would mean that no sample was taken yet.
            if (sum <= 7)
                l->srtt = 1;
        } else {
            l->rttvar = (3 * l->rttvar + sample - old) / 4;
        }
    }
    uint32_t rto = l->srtt + 4 * l->rttvar;
    if (rto > NL_RTO_MAX)
        rto = NL_RTO_MAX;
    if (rto < NL_RTO_MIN)
        rto = NL_RTO_MIN;
    l->rto = rto;
}

// Frees the node of sequence s if the window still holds it; a node sent
// once gives a round-trip sample.
void acknowledge(nl_link* l, uint16_t s, uint32_t now)
{
    nl_node*& slot = l->window[s % NL_WINDOW];
    if (!slot || slot->seq != s)
        return;
    // After a resend it is unknown which copy is being acknowledged, so no time is taken.
    if (slot->sends == 1)
        rtt_sample(l, now - slot->last_send);
    free(slot);
    slot = nullptr;
}

void fill_window(nl_link* l, uint32_t now, const nl_out* out)
{
    // At most 32 sequences are in flight, so two live ones do not share a slot; the rest stay
    // queued.
    while (l->queue_first && diff16(l->next, l->base) <= NL_WINDOW - 1) {
        nl_node* n = l->queue_first;
        l->queue_first = n->next;
        if (!l->queue_first)
            l->queue_last = nullptr;
        l->queue_len--;
        n->next = nullptr;
        n->seq = l->next++;
        l->window[n->seq % NL_WINDOW] = n;
        l->count.rel_sent++;
        transmit(l, n, now, out);
    }
}

void free_list(nl_node* n)
{
    while (n) {
        nl_node* next = n->next;
        free(n);
        n = next;
    }
}

} // namespace

// Overwrites the whole struct without freeing, so a link used before needs nl_free first.
void nl_init(nl_link* l, uint8_t local, uint8_t remote, uint64_t session, int timeout_ms, uint32_t now)
{
    memset(l, 0, sizeof *l);
    l->local = local;
    l->remote = remote;
    l->session = session;
    l->timeout = timeout_ms;
    l->rto = NL_RTO_START;
    l->last_heard = now;
    // Makes the first nl_tick send a ping at once.
    l->last_ping = now - 1000;
}

void nl_free(nl_link* l)
{
    for (nl_node*& n : l->window) {
        free(n);
        n = nullptr;
    }
    for (nl_held*& h : l->reorder) {
        free(h);
        h = nullptr;
    }
    free_list(l->queue_first);
    l->queue_first = l->queue_last = nullptr;
    l->queue_len = 0;
}

int nl_send_rel(nl_link* l, const uint8_t* msg, int len, uint32_t now, const nl_out* out)
{
    if (l->broken || len < 1 || len > NW_MAX_PAYLOAD)
        return -1;
    // The ordered stream cannot skip a message, so a full queue ends the link: later sends fail
    // and nl_tick reports it dead.
    if (l->queue_len > NL_QUEUE_MAX - 1) {
        l->broken = true;
        return -1;
    }
    nl_node* n = static_cast<nl_node*>(calloc(1, sizeof(nl_node)));
    if (!n)
        return -1;
    memcpy(n->payload, msg, size_t(len));
    n->len = uint16_t(len);
    if (l->queue_last)
        l->queue_last->next = n;
    else
        l->queue_first = n;
    l->queue_last = n;
    l->queue_len++;
    fill_window(l, now, out);
    return 0;
}

int nl_send_unrel(nl_link* l, const uint8_t* msg, int len, uint32_t, const nl_out* out)
{
    if (l->broken || len < 1 || len > NW_MAX_PAYLOAD)
        return -1;
    send_packet(l, NW_UNREL_DATA, l->unrel_seq++, msg, len, out);
    l->count.unrel_sent++;
    return 0;
}

void nl_send_bye(nl_link* l, const nl_out* out)
{
    send_packet(l, NW_BYE, 0, nullptr, 0, out);
}

// Addressing, length and ack are checked before any state changes. After that the header's
// acknowledgements and the silence timer count even when the filter refuses the message.
int nl_on_packet(nl_link* l, const nw_header* h, const uint8_t* payload, int len, uint32_t now, const nl_out* out,
                 nl_filter_fn filter, nl_deliver_fn deliver, void* user)
{
    if (h->session != l->session || h->sender != l->remote || h->receiver != l->local)
        return -1;
    switch (h->type) {
    case NW_REL_DATA:
    case NW_UNREL_DATA:
        if (len < 1 || len > NW_MAX_PAYLOAD)
            return -1;
        break;
    case NW_ACK:
    case NW_BYE:
        if (len != 0)
            return -1;
        break;
    case NW_PING:
    case NW_PONG:
        if (len != 4)
            return -1;
        break;
    default:
        return -1;
    }
    // Refuses an acknowledgement of something not sent yet: with next at 5, an ack of 5 covers
    // everything and 6 is impossible.
    if (diff16(h->ack, l->next) >= 1)
        return -1;

    while (diff16(h->ack, l->base) > 0) {
        acknowledge(l, l->base, now);
        l->base++;
    }
    for (int j = 0; j < NL_WINDOW; j++) {
        if (!(h->sack & (1u << j)))
            continue;
        uint16_t s = uint16_t(h->ack + 1 + j);
        if (diff16(s, l->next) >= 0)
            break;
        acknowledge(l, s, now);
    }
    // Passes front slots that selective acknowledgements already emptied, which opens the window.
    while (l->base != l->next && !l->window[l->base % NL_WINDOW])
        l->base++;
    l->count.accepted++;
    l->last_heard = now;

    switch (h->type) {
    case NW_REL_DATA: {
        int d = diff16(h->seq, l->expected);
        if (d < 0) {
            l->count.duplicates++;
            // The earlier acknowledgement may have been lost, and without a new one the peer keeps
            // resending.
            l->ack_owed = true;
        } else if (d < NL_WINDOW) {
            if (filter && filter(user, payload, len)) {
                l->count.refused++;
                return -1;
            }
            if (d == 0) {
                // Moves on before the callback runs, so a packet sent from inside deliver already
                // acknowledges this message.
                l->expected++;
                l->ack_owed = true;
                deliver(user, 1, payload, len);
                // Hands on what the gap held back: with 11 and 12 held, the arrival of 10 delivers
                // all three and leaves expected at 13.
                for (;;) {
                    nl_held*& slot = l->reorder[l->expected % NL_WINDOW];
                    if (!slot || slot->seq != l->expected)
                        break;
                    nl_held* held = slot;
                    slot = nullptr;
                    l->expected++;
                    deliver(user, 1, held->payload, held->len);
                    free(held);
                }
            } else {
                nl_held*& slot = l->reorder[h->seq % NL_WINDOW];
                if (slot && slot->seq == h->seq) {
                    l->count.duplicates++;
                } else if (nl_held* held = static_cast<nl_held*>(malloc(sizeof(nl_held)))) {
                    // A slot still holding an older sequence cannot happen: it is
                    // below expected + 32 only once delivered.
                    free(slot);
                    held->seq = h->seq;
                    held->len = uint16_t(len);
                    memcpy(held->payload, payload, size_t(len));
                    slot = held;
                }
                // Set even when malloc failed: the sack bits then lack this sequence, so the peer
                // still sends it again.
                l->ack_owed = true;
            }
        } else {
            l->count.refused++;
        }
        // The header may have freed slots. Filling after delivery lets new packets carry the
        // updated expected.
        fill_window(l, now, out);
        return 0;
    }
    case NW_UNREL_DATA:
        if (filter && filter(user, payload, len)) {
            l->count.refused++;
            return -1;
        }
        l->count.unrel_received++;
        deliver(user, 0, payload, len);
        fill_window(l, now, out);
        return 0;
    case NW_ACK:
        fill_window(l, now, out);
        return 0;
    case NW_PING:
        send_packet(l, NW_PONG, 0, payload, 4, out);
        fill_window(l, now, out);
        return 0;
    case NW_PONG: {
        uint32_t sent = uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16 |
                        uint32_t(payload[3]) << 24;
        // The peer echoes our own clock value from nl_tick, so the two clocks need not agree.
        rtt_sample(l, now - sent);
        fill_window(l, now, out);
        return 0;
    }
    default: // NW_BYE
        return 1;
    }
}

int nl_tick(nl_link* l, uint32_t now, const nl_out* out)
{
    for (nl_node* n : l->window) {
        if (n && int32_t(now - n->deadline) >= 0) {
            l->count.retransmits++;
            transmit(l, n, now, out);
        }
    }
    if (int32_t(now - l->last_ping) > 999) {
        uint8_t v[4] = {uint8_t(now), uint8_t(now >> 8), uint8_t(now >> 16), uint8_t(now >> 24)};
        send_packet(l, NW_PING, 0, v, 4, out);
        l->last_ping = now;
    }
    // Comes last because a resend or ping above already carries the acknowledgement and clears the
    // flag.
    if (l->ack_owed)
        send_packet(l, NW_ACK, 0, nullptr, 0, out);
    return l->broken || int32_t(now - l->last_heard) > l->timeout ? 1 : 0;
}

// Covers reliable messages this side sent; an acknowledgement still owed to the peer does not
// count.
int nl_idle(const nl_link* l)
{
    return l->next == l->base && !l->queue_first ? 1 : 0;
}
