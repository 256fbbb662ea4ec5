# Fails when an include points from a lower layer to a higher one, when a
# POSIX header is included outside the platform layer, or when SDL is included
# outside the presenter, the input back end, the audio mix and the event pump.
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

list(JOIN posix_headers "|" posix_alternatives)
set(posix_regex "^(${posix_alternatives})$")

file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.cpp ${ROOT}/src/*.h)
set(bad "")
foreach(src ${sources})
  rank_of("${src}" from)
  string(REGEX REPLACE "\\.[^./]*$" "" stem "${src}")
  file(STRINGS ${ROOT}/src/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[^<\"]*[<\"]([^>\"]*)[>\"].*$" "\\1" inc "${line}")
    if(line MATCHES "^[^<\"]*\"")
      rank_of("${inc}" to)
      if(from GREATER_EQUAL 0 AND to GREATER from)
        string(APPEND bad "  src/${src} includes ${inc}, a higher layer\n")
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
