# The processors Linux runs quorlix on, read from processors.txt beside
# this file (included by the top CMakeLists.txt, so that every folder of
# the build sees them):
#
#   QUORLIX_LINUX_PROCESSORS    the names, in the table's order
#   QUORLIX_LINUX_<name>_DEBIAN, _SYSTEM, _COMPILER, _FLAGS
#                               each one's columns that the build needs
#   QUORLIX_DEB_ARCHITECTURES   their Debian architectures
#   QUORLIX_HOST_PROCESSOR      the one CMake builds for (CMAKE_SYSTEM_PROCESSOR
#                               matched against the table: the first line
#                               whose system matches), or empty

set(QUORLIX_PROCESSOR_TABLE ${CMAKE_CURRENT_LIST_DIR}/processors.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORLIX_PROCESSOR_TABLE})
file(STRINGS ${QUORLIX_PROCESSOR_TABLE} quorlix_lines REGEX "^[a-z0-9_]")
set(QUORLIX_LINUX_PROCESSORS)
set(QUORLIX_DEB_ARCHITECTURES)
set(QUORLIX_HOST_PROCESSOR "")
foreach(line IN LISTS quorlix_lines)
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 8)
        message(FATAL_ERROR "${QUORLIX_PROCESSOR_TABLE}: a line has too few columns: ${line}")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 QUORLIX_LINUX_${name}_DEBIAN)
    list(GET fields 2 QUORLIX_LINUX_${name}_SYSTEM)
    list(GET fields 3 QUORLIX_LINUX_${name}_COMPILER)
    set(QUORLIX_LINUX_${name}_FLAGS)
    if(count GREATER 8)
        list(SUBLIST fields 8 -1 QUORLIX_LINUX_${name}_FLAGS)
    endif()
    list(APPEND QUORLIX_LINUX_PROCESSORS ${name})
    list(APPEND QUORLIX_DEB_ARCHITECTURES ${QUORLIX_LINUX_${name}_DEBIAN})
    if(NOT QUORLIX_HOST_PROCESSOR AND CMAKE_SYSTEM_PROCESSOR MATCHES "${QUORLIX_LINUX_${name}_SYSTEM}")
        set(QUORLIX_HOST_PROCESSOR ${name})
    endif()
endforeach()
