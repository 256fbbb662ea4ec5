// The announce server's client: resolves the server in a thread of its own,
// registers the session this machine hosts and keeps it fresh, withdraws it,
// lists the server's sessions as the discovery source "announce", asks for
// introductions and hands those it receives to the session engine.
#pragma once
#include "host/net/net_disc.h"

#include <cstdint>

typedef void (*na_intro_fn)(uint32_t role, const nw_guid* instance, const net_addr* pub, const net_addr* lan,
                            uint32_t now);

// Once: with net.announce set, starts the resolver and adds the source.
void na_init(uint32_t build);
void na_set_intro(na_intro_fn fn);
void na_host_tick(const nd_io* io, const nw_session_info* info, uint32_t now);
void na_withdraw(const nd_io* io);
void na_join(const nd_io* io, const nw_desc* desc);
int na_local_addr(uint16_t port, net_addr* out);
int na_server(net_addr* out);
// Stops the resolver and forgets everything, as a fresh process has it.
void na_reset();
