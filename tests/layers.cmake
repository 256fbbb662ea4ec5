# Fails when an include points from a lower layer to a higher one, when a
# POSIX header is included outside the platform layer, when SDL is included
# outside the presenter, the input back end, the audio mix and the event pump,
# when game code reaches past a host subsystem's service header, or when a
# folder of src/game includes one that it may not use.
# Layers from the bottom: os, runtime, net, win32, dx, media, gamelib (src/host/...),
# then src/game and src/bind.
# Run as: cmake -DROOT=<source dir> -P layers.cmake
cmake_minimum_required(VERSION 3.20)
set(order host/os host/runtime host/net host/win32 host/dx host/media host/gamelib game bind)
set(posix_headers
  aio.h arpa/.* dirent.h dlfcn.h fcntl.h fnmatch.h glob.h grp.h ifaddrs.h libgen.h net/.* netdb.h
  netinet/.* poll.h pthread.h pwd.h sched.h semaphore.h signal.h spawn.h strings.h sys/.* syslog.h
  termios.h time.h unistd.h utime.h)
# Files without their extension, below src/.
set(sdl_files host/dx/dx_sdl host/dx/input_joy host/media/snd_mix host/win32/user32/win32_message)

# The folders of src/game from the bottom, and the folders each one may use.
# A folder uses only folders below it, so no two folders use each other: what
# both need lives in the lower one (guest/ holds what every folder shares).
set(game_folders guest terrain engine raster render platform cars round_view shell combat world ai match net)
set(game_uses_guest)
set(game_uses_terrain guest)
set(game_uses_engine guest)
set(game_uses_raster guest engine)
set(game_uses_render guest engine raster terrain)
set(game_uses_platform guest engine raster render)
set(game_uses_shell guest engine render platform cars)
set(game_uses_round_view guest engine raster render platform cars)
set(game_uses_cars guest terrain render)
set(game_uses_combat guest terrain render cars round_view shell)
set(game_uses_world guest terrain raster render platform cars round_view shell combat)
set(game_uses_ai guest terrain render cars combat)
set(game_uses_match guest engine render platform cars shell combat world)
set(game_uses_net guest engine cars shell match)
# Game code reaches these host subsystems only through their service header,
# host/<subsystem>/<subsystem>_service.h (os and win32 have none: the game
# reaches Windows through its import slots); the runtime and the game's own
# library, it uses as they are.
set(host_services os net win32 dx media)

function(rank_of path out)
  set(r -1)
  set(i 0)
  foreach(layer ${order})
    string(LENGTH "${layer}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${layer}/")
      set(r ${i})
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

set(bad "")

file(GLOB game_dirs LIST_DIRECTORIES true RELATIVE ${ROOT}/src/game ${ROOT}/src/game/*)
foreach(dir ${game_dirs})
  if(IS_DIRECTORY ${ROOT}/src/game/${dir} AND NOT dir IN_LIST game_folders)
    string(APPEND bad "  src/game/${dir} has no place in game_folders\n")
  endif()
endforeach()
set(below "")
foreach(folder ${game_folders})
  foreach(used ${game_uses_${folder}})
    if(NOT used IN_LIST below)
      string(APPEND bad "  src/game/${folder} may use ${used}, which is not below it\n")
    endif()
  endforeach()
  list(APPEND below ${folder})
endforeach()

list(JOIN posix_headers "|" posix_alternatives)
set(posix_regex "^(${posix_alternatives})$")
list(JOIN host_services "|" service_alternatives)
set(service_regex "^host/(${service_alternatives})/([^/]*)$")

file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.cpp ${ROOT}/src/*.h)
foreach(src ${sources})
  rank_of("${src}" from)
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${src}")
  set(folder "")
  if(src MATCHES "^game/([^/]*)/")
    set(folder ${CMAKE_MATCH_1})
  endif()
  file(STRINGS ${ROOT}/src/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" inc "${line}")
    if(line MATCHES "^[^<\"]*\"")
      rank_of("${inc}" to)
      if(from GREATER_EQUAL 0 AND to GREATER from)
        string(APPEND bad "  src/${src} includes ${inc}, a higher layer\n")
      endif()
      if(folder AND inc MATCHES "^game/([^/]*)/")
        set(used ${CMAKE_MATCH_1})
        if(NOT used STREQUAL folder AND NOT used IN_LIST game_uses_${folder})
          string(APPEND bad "  src/${src} includes ${inc}: src/game/${folder} may not use ${used}\n")
        endif()
      endif()
      if(folder AND inc MATCHES "${service_regex}")
        if(NOT CMAKE_MATCH_2 STREQUAL "${CMAKE_MATCH_1}_service.h")
          string(APPEND bad "  src/${src} includes ${inc}, past host/${CMAKE_MATCH_1}'s service header\n")
        endif()
      endif()
    endif()
    if(inc MATCHES "${posix_regex}" AND NOT src MATCHES "^host/os/")
      string(APPEND bad "  src/${src} includes the POSIX header ${inc} outside src/host/os\n")
    endif()
    if(inc MATCHES "^SDL2?[/_.]" AND NOT stem IN_LIST sdl_files)
      string(APPEND bad "  src/${src} includes ${inc} outside the files that own SDL\n")
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "includes that break the layers:\n${bad}")
endif()
