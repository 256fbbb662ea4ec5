// The platform library's small routines reached through the game's tables:
// the start-up routines that build its global objects, two of their
// constructors and the formatter's character sink.
#include "bind/adapter.h"
#include "game/platform/pf_crt.h"
#include "game/platform/pf_net_session.h"
#include "game/platform/pf_startup.h"

RT_BIND_TABLE(unlisted)
{
    rt_bind(0x463240, bind::gen<pf7_00463240>, "unlisted_00463240");
    rt_bind(0x46b330, bind::gen<pf7_0046b330>, "unlisted_0046b330");
    rt_bind(0x473da0, bind::gen<pf7_00473da0>, "unlisted_00473da0");
    rt_bind(0x477640, bind::gen<pf7_00477640>, "unlisted_00477640");
    rt_bind(0x485e90, bind::gen<pf7_00485e90>, "unlisted_00485e90");
    rt_bind(0x4a21b0, bind::gen<pf7_004a21b0>, "unlisted_004a21b0");
    rt_bind(0x4a2620, bind::gen<pf7_004a2620>, "unlisted_004a2620");
    rt_bind(0x4a8ae0, bind::gen<pf7_004a8ae0>, "unlisted_004a8ae0");
    rt_bind(0x4ac680, bind::gen<pf7_004ac680>, "unlisted_004ac680");
    rt_bind(0x4acd40, bind::gen<pf7_004acd40>, "unlisted_004acd40");
    rt_bind(0x4b27d3, bind::gen<pf7_004b27d3>, "unlisted_004b27d3");
    rt_bind(0x4b8550, bind::gen<pf7_004b8550>, "unlisted_004b8550");
    rt_bind(0x4b8574, bind::gen<pf7_004b8574>, "unlisted_004b8574");
    rt_bind(0x4b9390, bind::gen<pf7_004b9390>, "unlisted_004b9390");
    rt_bind(0x4b93b4, bind::gen<pf7_004b93b4>, "unlisted_004b93b4");
}
