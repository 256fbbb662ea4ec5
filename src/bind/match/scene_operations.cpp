// Small scene operations of the front-end scripts.
#include "bind/adapter.h"
#include "game/match/scene_operations.h"

// Binds four functions to their game addresses through bind::gen, with no adapter code and no
// argument count given here.
RT_BIND_TABLE(unlisted9)
{
    rt_bind(0x485480, bind::gen<scene_flag>, "unlisted_scene_flag");
    rt_bind(0x4854c0, bind::gen<scene_text_draw>, "unlisted_scene_draw");
    rt_bind(0x4858d0, bind::gen<scene_next>, "unlisted_scene_next");
    rt_bind(0x4a5234, bind::gen<audio_screen_widget_ctor>, "unlisted_object_ctor");
}
