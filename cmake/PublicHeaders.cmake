# Each library exposes only its own headers: its include folder in the build tree holds a link to
# its own source folder (or to the listed headers) and nothing else, so an include of another
# library's header compiles only where that library is linked, and dependencies run one way.
function(tarvolin_public_headers target folder)
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
    if(ARGN)
        foreach(header IN LISTS ARGN)
            file(MAKE_DIRECTORY "${root}/${folder}")
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}/${header}"
                 "${root}/${folder}/${header}" SYMBOLIC)
        endforeach()
    else()
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE "${root}")
    else()
        target_include_directories(${target} PUBLIC "${root}")
    endif()
endfunction()
