# The read-only home folder every test runs with. STEP=make empties it and
# takes its write permission away; STEP=check fails when anything appeared in it.
# Run as: cmake -DHOME_DIR=<folder> -DSTEP=make|check -P home.cmake
if(STEP STREQUAL "make")
  if(EXISTS "${HOME_DIR}")
    file(CHMOD_RECURSE "${HOME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(REMOVE_RECURSE "${HOME_DIR}")
  endif()
  file(MAKE_DIRECTORY "${HOME_DIR}")
  file(CHMOD "${HOME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
else()
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${HOME_DIR}/*" "${HOME_DIR}/.*")
  if(found)
    string(REPLACE ";" "\n  " found "${found}")
    message(FATAL_ERROR "tests wrote into the home folder:\n  ${found}")
  endif()
endif()
