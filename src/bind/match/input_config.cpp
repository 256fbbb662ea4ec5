// The input configuration screen's columns, conflict marks and buttons.
#include "bind/adapter.h"
#include "game/match/input_config.h"

// The rows follow the game's addresses in rising order, so the left and right functions of one
// action are not always neighbours.
RT_BIND_TABLE(match_inputcfg)
{
    // The screen's main function, the two destroy functions and the device steps are called
    // without argument words.
    rt_bind(0x45f2dc, bind::gen<mt_inputcfg_main>, "inputcfg_main", 0);
    rt_bind(0x4602b0, bind::gen<mt_inputcfg_destroy_widgets>, "inputcfg_destroy_widgets", 0);
    rt_bind(0x460370, bind::gen<mt_inputcfg_destroy_car_panel>, "inputcfg_destroy_car_panel", 0);
    rt_bind(0x460438, bind::gen<mt_inputcfg_device_left>, "inputcfg_device_left", 0);
    rt_bind(0x4604f4, bind::gen<mt_inputcfg_device_right>, "inputcfg_device_right", 0);
    // The two mark functions are the only rows here that take two words.
    rt_bind(0x46086c, bind::gen<mt_inputcfg_mark_left>, "inputcfg_mark_left", 2);
    rt_bind(0x460ea0, bind::gen<mt_inputcfg_mark_right>, "inputcfg_mark_right", 2);
    // From here to the end each function takes one word, the left and right versions alike, so the
    // counts of a pair have to stay equal.
    rt_bind(0x461924, bind::gen<mt_inputcfg_accept>, "inputcfg_accept", 1);
    rt_bind(0x4619e4, bind::gen<mt_inputcfg_defaults_left>, "inputcfg_defaults_left", 1);
    rt_bind(0x461a68, bind::gen<mt_inputcfg_defaults_right>, "inputcfg_defaults_right", 1);
    rt_bind(0x461ae0, bind::gen<mt_inputcfg_device_button>, "inputcfg_device_button", 1);
    rt_bind(0x461b48, bind::gen<mt_inputcfg_device_toggle_right>, "inputcfg_device_toggle_right", 1);
    rt_bind(0x461c10, bind::gen<mt_inputcfg_rebind_left>, "inputcfg_rebind_left", 1);
    rt_bind(0x461dc0, bind::gen<mt_inputcfg_rebind_right>, "inputcfg_rebind_right", 1);
}
