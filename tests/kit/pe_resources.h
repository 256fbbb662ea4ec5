// The tests build resource sections with the generator's builder.
#pragma once
#include "mkgame/pe_resources.h"

namespace kit {

using mkgame::pe_builder;
using mkgame::pe_resources;

} // namespace kit
