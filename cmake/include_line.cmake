# cmake -DROOT=<dir> -DFOLDER=<folder> -P include_line.cmake: fails when the files of
# ROOT/FOLDER include each other in a circle. A header and the sources of the same name
# are one unit, so a circle counts even when it passes through a source (a.cpp includes
# b.h, b.cpp includes a.h): such units can only be understood, built and tested
# together. Only includes of the folder's own headers ("FOLDER/x.h") are followed.
cmake_minimum_required(VERSION 3.25)

set(prefix ${FOLDER})
set(FOLDER ${ROOT}/${FOLDER})
file(GLOB files LIST_DIRECTORIES false ${FOLDER}/*.h ${FOLDER}/*.cpp)
if(NOT files)
  message(FATAL_ERROR "no sources in ${FOLDER}")
endif()

set(units "")
foreach(file ${files})
  get_filename_component(unit ${file} NAME_WE)
  list(APPEND units ${unit})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"${prefix}/[^\"/]+\\.h\"")
  foreach(line ${lines})
    string(REGEX REPLACE ".*\"${prefix}/([^\"/]+)\\.h\".*" "\\1" used "${line}")
    if(NOT used STREQUAL unit AND EXISTS ${FOLDER}/${used}.h)
      list(APPEND uses_${unit} ${used})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES units)

# Depth first; a unit met again while it is still being visited closes a circle.
function(visit unit path)
  set_property(GLOBAL PROPERTY state_${unit} visiting)
  foreach(used ${uses_${unit}})
    get_property(state GLOBAL PROPERTY state_${used})
    if(state STREQUAL visiting)
      list(FIND path ${used} start)
      list(SUBLIST path ${start} -1 circle)
      list(APPEND circle ${used})
      list(JOIN circle " -> " circle)
      message(FATAL_ERROR "include cycle in ${prefix}/: ${circle}")
    elseif(NOT state)
      visit(${used} "${path};${used}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY state_${unit} done)
endfunction()

foreach(unit ${units})
  get_property(state GLOBAL PROPERTY state_${unit})
  if(NOT state)
    visit(${unit} ${unit})
  endif()
endforeach()
list(LENGTH units count)
message(STATUS "${prefix}/: ${count} units, no include cycle")
