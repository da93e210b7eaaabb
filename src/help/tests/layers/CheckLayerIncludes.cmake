# Checks what the sources of one help layer below the windows include, where the compiler would
# let it by: a header of a Qt module the layer does not link, named through Qt's base folder
# (<QtWidgets/QMessageBox> compiles wherever QtCore does), and a file named by a path (a quoted
# include with a folder, or any through ".." or from "/"), which reaches into a folder the layer
# does not link. A bare <QMessageBox> or "MainWindow.h" the compiler already refuses there.
#
#   cmake -DFOLDER=<layer folder> -DMODULES=<QtCore,QtGui,...> -P CheckLayerIncludes.cmake
#   cmake -DPLANTED=<empty work folder> -P CheckLayerIncludes.cmake
# The second form checks the check: it plants one include a file in the work folder and fails
# unless exactly the ones that break the rules are reported.

cmake_minimum_required(VERSION 3.20)

# Sets <out> to one line for each include of <folder>'s sources that breaks the rules.
function(layer_violations folder modules out)
  string(REPLACE "," ";" modules "${modules}")
  file(GLOB sources ${folder}/*.cpp ${folder}/*.h)
  if(NOT sources)
    message(FATAL_ERROR "${folder}: no sources to check")
  endif()
  set(found "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(NOT line MATCHES "include[ \t]*([<\"])([^>\"]*)")
        continue()
      endif()
      set(quoted ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      if(header MATCHES "^(Qt[A-Za-z0-9]+)/")
        set(module ${CMAKE_MATCH_1})
        if(NOT module IN_LIST modules)
          list(APPEND found "${name}: <${header}>: ${module} is not linked by this layer")
        endif()
      elseif(header MATCHES "(^/|\\.\\.)" OR (quoted STREQUAL "\"" AND header MATCHES "/"))
        list(APPEND found "${name}: \"${header}\": a path, where a bare name leaves it to the linked layers")
      endif()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED PLANTED)
  # The layer's modules | the planted include | whether the check must report it.
  set(rows
    "QtCore,QtXml,QtGui|<QtWidgets/QMessageBox>|reported"
    "QtCore,QtXml,QtGui|<QtPrintSupport/QPrinter>|reported"
    "QtCore,QtXml,QtGui|<QtNetwork/QTcpServer>|reported"
    "QtCore,QtNetwork|<QtGui/QFont>|reported"
    "QtCore,QtXml,QtGui|\"../windows/MainWindow.h\"|reported"
    "QtCore,QtXml,QtGui|\"windows/MainWindow.h\"|reported"
    "QtCore,QtXml,QtGui|<QtGui/QFont>|allowed"
    "QtCore,QtXml,QtGui|\"CacheStream.h\"|allowed"
    "QtCore,QtXml,QtGui|<QtEndian>|allowed"
    "QtCore,QtNetwork|<sys/ioctl.h>|allowed")
  set(wrong "")
  set(index 0)
  foreach(row ${rows})
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 modules)
    list(GET row 1 header)
    list(GET row 2 expected)
    math(EXPR index "${index} + 1")
    set(folder ${PLANTED}/row${index})
    file(REMOVE_RECURSE ${folder})
    file(WRITE ${folder}/Planted.cpp "#include ${header}\n")
    layer_violations(${folder} ${modules} found)
    if(found)
      set(got reported)
    else()
      set(got allowed)
    endif()
    if(NOT got STREQUAL expected)
      list(APPEND wrong "${header} with ${modules}: ${got}, should be ${expected}")
    endif()
  endforeach()
  if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "the include check is wrong on planted files:\n  ${text}")
  endif()
  message(STATUS "the include check found the ${index} planted cases as it should")
else()
  layer_violations(${FOLDER} ${MODULES} found)
  if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "${FOLDER} includes what its layer may not:\n  ${text}")
  endif()
  message(STATUS "${FOLDER}: includes only what its layer links (${MODULES})")
endif()
