# nlohmann-json, the JSON writer's library. It is header-only, so a cross build (the Windows
# tool) uses the build machine's copy, through a folder that holds its headers alone: the build
# machine's /usr/include must never be on a cross compiler's include path.
find_package(nlohmann_json 3 QUIET)
if(NOT nlohmann_json_FOUND AND CMAKE_CROSSCOMPILING)
    find_path(TARVOLIN_HOST_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include /usr/local/include
              NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
    set(root "${PROJECT_BINARY_DIR}/host-headers")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${TARVOLIN_HOST_NLOHMANN_JSON}/nlohmann" "${root}/nlohmann" SYMBOLIC)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${root}")
else()
    find_package(nlohmann_json 3 REQUIRED)
endif()
