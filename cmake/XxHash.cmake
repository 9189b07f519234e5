# XXH3, used header-only (Debian: libxxhash-dev; elsewhere TARVOLIN_XXHASH_DIR names the folder of
# xxhash.h). A cross build must not put the build machine's /usr/include on its include path, so
# there the host's xxhash.h (plain portable C) is copied into a folder of its own.
find_path(TARVOLIN_XXHASH_INCLUDE_DIR xxhash.h HINTS ENV TARVOLIN_XXHASH_DIR)
if(NOT TARVOLIN_XXHASH_INCLUDE_DIR AND CMAKE_CROSSCOMPILING)
    find_file(TARVOLIN_XXHASH_HOST_HEADER xxhash.h PATHS /usr/include NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    configure_file("${TARVOLIN_XXHASH_HOST_HEADER}" "${CMAKE_BINARY_DIR}/xxhash/xxhash.h" COPYONLY)
    set(TARVOLIN_XXHASH_INCLUDE_DIR "${CMAKE_BINARY_DIR}/xxhash" CACHE PATH "Folder of xxhash.h"
        FORCE)
endif()
if(NOT TARVOLIN_XXHASH_INCLUDE_DIR)
    message(FATAL_ERROR "xxhash.h not found: install libxxhash-dev or set TARVOLIN_XXHASH_DIR")
endif()
