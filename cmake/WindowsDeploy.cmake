# What the Windows programs need beside them, for a Qt without a deployment script (Qt 6.4, as
# cross-built by scripts/build-qt-windows): the Qt libraries the window links, the plug-ins Qt
# loads from the programs' folder (the platform, the styles, the picture formats and Windows' own
# TLS), the compiler's run-time libraries, and the licences of all that is shipped.
set(tarvolin_qt_modules Core Gui Widgets Network PrintSupport)
foreach(module Svg SerialPort)
    if(TARGET Qt6::${module})
        list(APPEND tarvolin_qt_modules ${module})
    endif()
endforeach()
foreach(module ${tarvolin_qt_modules})
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

get_target_property(tarvolin_qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(tarvolin_qt_root "${tarvolin_qt_core}/../.." ABSOLUTE)
foreach(plugins platforms styles imageformats tls)
    if(IS_DIRECTORY "${tarvolin_qt_root}/plugins/${plugins}")
        install(DIRECTORY "${tarvolin_qt_root}/plugins/${plugins}" DESTINATION ${CMAKE_INSTALL_BINDIR}
                FILES_MATCHING PATTERN "*.dll")
    endif()
endforeach()

foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                    OUTPUT_VARIABLE tarvolin_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${tarvolin_runtime}")
        # The compiler names only what lies in its own folders; the threads library is MinGW's.
        find_file(tarvolin_runtime_${runtime} ${runtime} PATHS /usr/x86_64-w64-mingw32/lib
                  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
        set(tarvolin_runtime "${tarvolin_runtime_${runtime}}")
    endif()
    install(FILES "${tarvolin_runtime}" DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

install(FILES "${tarvolin_qt_root}/LICENSE.LGPL-3.0.txt" DESTINATION licenses RENAME Qt-LGPL-3.0.txt)
if(TARVOLIN_QCUSTOMPLOT_SOURCE_DIR AND EXISTS "${TARVOLIN_QCUSTOMPLOT_SOURCE_DIR}/LICENSE.txt")
    install(FILES "${TARVOLIN_QCUSTOMPLOT_SOURCE_DIR}/LICENSE.txt" DESTINATION licenses
            RENAME QCustomPlot-GPL-3.0.txt)
endif()
foreach(package gcc-mingw-w64-base mingw-w64-common)
    if(EXISTS "/usr/share/doc/${package}/copyright")
        install(FILES "/usr/share/doc/${package}/copyright" DESTINATION licenses
                RENAME ${package}.txt)
    endif()
endforeach()
