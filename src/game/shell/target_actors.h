// Target actors: up to six arena objects that stand or walk, are knocked
// flying by cars and weapons, lie down and stand up again elsewhere.
#pragma once
#include "game/shell/context.h"

#include <cstdint>

constexpr uint32_t TA_COUNT = 0x622b54, TA_TABLE = 0x622b58, TA_HUMAN_HITS = 0x622d20;
constexpr uint32_t TA_MAX = 6, TA_SIZE = 76;
// A TargetActor record.
constexpr uint32_t TA_ROUTE = 0, TA_ROUTE_END = 1, TA_STATE = 2, TA_KIND = 4, TA_SLOT = 6, TA_TIMER = 8,
                   TA_FLING_SPEED = 10, TA_TARGET = 12, TA_FLING = 24, TA_OBJECT = 72;
constexpr uint8_t TA_STANDING = 0, TA_FLUNG = 1, TA_DOWN = 2;
// Fields of the actor's scene object.
constexpr uint32_t SO_SHOWN = 8, SO_WORD_12 = 12, SO_MATRIX = 176, SO_ANGLES = 224, SO_HEADING = 228,
                   SO_POS = 232, SO_HIT_CODE = 344;
constexpr uint32_t TA_HIT_CODE = 6000;
// targetActorsUpdate's frame.
constexpr uint32_t TA_FRAME = 40;
constexpr uint32_t TF_VECTOR = 0, TF_OUT = 12, TF_HUMAN = 24, TF_ACTOR = 28, TF_RECORD = 32, TF_AI = 36;

void sh_target_actors_reset(const ShellContext* c);
void sh_target_actor_spawn(const ShellContext* c, uint32_t kind, int16_t slot, uint32_t node);
void place_target_actor(ShellContext52* c, uint32_t actor);
void target_actors_update(const ShellContext* c, uint32_t frame);
void sh_target_actor_hit(const ShellContext* c, uint32_t index, uint32_t direction);
