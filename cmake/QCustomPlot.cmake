# QCustomPlot, the chart. Debian packages it with a CMake package; where no package exists (Windows
# with the official Qt) TARVOLIN_QCUSTOMPLOT_SOURCE_DIR names the folder of its two source files,
# qcustomplot.h and qcustomplot.cpp as its web site gives them, and they are built here with the
# same Qt.
set(TARVOLIN_QCUSTOMPLOT_SOURCE_DIR "" CACHE PATH
    "Folder with qcustomplot.h and qcustomplot.cpp, where no QCustomPlot package is installed")
if(TARVOLIN_QCUSTOMPLOT_SOURCE_DIR)
    add_library(tarvolin_qcustomplot STATIC "${TARVOLIN_QCUSTOMPLOT_SOURCE_DIR}/qcustomplot.cpp")
    set_target_properties(tarvolin_qcustomplot PROPERTIES AUTOMOC ON COMPILE_WARNING_AS_ERROR OFF)
    target_compile_options(tarvolin_qcustomplot PRIVATE -w) # not our code
    target_include_directories(tarvolin_qcustomplot SYSTEM PUBLIC "${TARVOLIN_QCUSTOMPLOT_SOURCE_DIR}")
    target_link_libraries(tarvolin_qcustomplot PUBLIC Qt6::Widgets Qt6::PrintSupport)
    add_library(QCustomPlotQt6::QCustomPlotQt6 ALIAS tarvolin_qcustomplot)
else()
    find_package(QCustomPlotQt6 REQUIRED)
endif()
