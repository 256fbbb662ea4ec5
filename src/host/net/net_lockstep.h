// The debugging aid debug.net_lockstep (KX5_NET_LOCKSTEP, the other program's
// "host:port"): network pacing for automated runs of two programs, so that
// with the frame clock what each program's game sees of the network is a
// function of its frame numbers only.
//
// Every datagram to the peer goes out stamped with the sender's step (one per
// frame of the game's frame clock, and one per pass of the engine's blocking
// waits) and its
// send index; at the end of each step a mark tells the peer how many
// datagrams went out so far. Received datagrams are held and handed on only
// when the receiver starts step stamp + delay, in send order; before it
// starts step g the receiver waits (up to a wall-time give-up) for the
// peer's mark of step g - delay and everything that mark counts. The engine
// then handles what was handed on, and runs its timers on a clock of steps,
// before the game's frame goes on.
#pragma once
#include "host/net/net_sock.h"

#include <cstdint>

enum {
    NLS_HEADER = 13, // "PVLS", kind, step, count
    NLS_DATA = 1,    // count: the send index
    NLS_MARK = 2,    // count: the datagrams sent up to the end of the step
    NLS_END = 3,     // the same, and no more will come
    NLS_HELLO = 4,
    NLS_DELAY = 2,
    NLS_WINDOW = 4096, // held datagrams and marks ahead at most
};

struct nls_packet {
    uint8_t kind;
    uint32_t step;
    uint32_t count;
    const uint8_t* payload; // data only
    int len;
};

// Reads a pacing datagram; 0, or -1 when it is not a well-formed one.
int nls_read(const uint8_t* dg, int len, nls_packet* out);
// Writes a header into at least NLS_HEADER bytes.
void nls_write(uint8_t* dg, uint8_t kind, uint32_t step, uint32_t count);

struct nls_pacer;

// A pacer on a socket (not owned) toward the peer; give_up_ms of wall time
// without what a step needs ends the pacing.
nls_pacer* nls_new(net_sock* sock, const net_addr* peer, int delay, int give_up_ms);
void nls_delete(nls_pacer* p);
// Sends a datagram to the peer stamped with the current step; 0 or -1.
int nls_send(nls_pacer* p, const void* data, int len);
// Ends the current step and starts the next: waits till the peer's
// datagrams the new step hands on are all here. The first call first waits
// till the peer is heard at all. 0, or -1 when it gave up (then and
// afterwards whatever arrives is handed on as it comes).
int nls_step(nls_pacer* p);
// The parts of a step, for tests and fuzz targets: a datagram as received
// (0, or -1 when refused), the end of the step (its mark goes out), and
// whether what the new step needs is here (then it is handed on): 1 or 0.
int nls_feed(nls_pacer* p, const net_addr* from, const uint8_t* dg, int len);
void nls_advance(nls_pacer* p);
int nls_ready(nls_pacer* p);
// The next datagram handed on to this step: its length (cap + 1 when it was
// longer), 0 when there is none.
int nls_take(nls_pacer* p, uint8_t* buf, int cap);
// The current step (0 before the first nls_step).
uint32_t nls_current(const nls_pacer* p);
// Tells the peer that nothing comes after this step.
void nls_end(nls_pacer* p);

// The process's pacing, while the setting names a peer. All of it runs on
// the game's main thread.
bool net_lockstep_on();
// The same without reading the setting: false till net_lockstep_on was asked
// (for the clock and the random source, which any thread may read at any
// time).
bool net_lockstep_known_on();
// The socket at net.port that the engine uses while the pacing is on; null
// when it could not be opened.
net_sock* net_lockstep_socket();
// Takes a datagram the engine sends through the pacing socket: stamped
// toward the peer, dropped toward anything else. 1 when it took it.
int net_lockstep_send(net_sock* s, const net_addr* to, const void* data, int len);
// The engine's handler of a step's datagrams (taken with net_lockstep_take
// from the peer's address) and timers, at the step's time.
void net_lockstep_set_engine(void (*run)(uint32_t now));
int net_lockstep_take(net_addr* from, uint8_t* buf, int cap);
// A pass of a blocking wait of the engine: one step.
void net_lockstep_step();
// Steps till the current step is frame (the game's frame by its clock).
void net_lockstep_reach(uint32_t frame);
// The engine's clock: 50 ms per three steps.
uint32_t net_lockstep_ms();
// A fixed random source for the engine's ids, one of two by which program
// has the lower port.
int net_lockstep_random(void* buf, size_t len);
// The process ends: the peer stops waiting for it.
void net_lockstep_end();
// Forgets the setting and closes the socket; for tests.
void net_lockstep_reset();
