# Every outside library the project uses, found in one place.
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Xml Network PrintSupport Test)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

find_package(PkgConfig REQUIRED)
pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET rtaudio)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)

# Qwt ships no CMake package.
find_path(QWT_INCLUDE_DIR qwt_plot.h PATH_SUFFIXES qwt REQUIRED)
find_library(QWT_LIBRARY NAMES qwt-qt5 REQUIRED)
if(NOT TARGET Qwt::Qwt)
  add_library(Qwt::Qwt UNKNOWN IMPORTED)
  set_target_properties(Qwt::Qwt PROPERTIES
    IMPORTED_LOCATION ${QWT_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${QWT_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "Qt5::Widgets;Qt5::PrintSupport")
endif()

# Translations: Debian's lrelease for Qt 6 writes .qm files that Qt 5 reads; /usr/bin/lrelease is a stub.
find_program(QT_LRELEASE lrelease PATHS /usr/lib/qt6/bin NO_DEFAULT_PATH REQUIRED)

# kalvoro_add_translation(<out-var> <file.ts>...): compiles each .ts to a .qm in the build tree
# and returns the .qm paths, for a generated .qrc to embed.
function(kalvoro_add_translations out)
  set(qms)
  foreach(ts ${ARGN})
    get_filename_component(base ${ts} NAME_WE)
    get_filename_component(abs ${ts} ABSOLUTE)
    set(qm ${CMAKE_CURRENT_BINARY_DIR}/${base}.qm)
    add_custom_command(OUTPUT ${qm}
      COMMAND ${QT_LRELEASE} -silent ${abs} -qm ${qm}
      DEPENDS ${abs} VERBATIM)
    list(APPEND qms ${qm})
  endforeach()
  set(${out} ${qms} PARENT_SCOPE)
endfunction()
