# The freestanding programs: compiled by the machine's own g++ for another
# system (-m16 for DOS, -m32 for OS/2), with no C or C++ runtime, outside
# CMake's host compiler setup, and linked by ld with a script of ours.

find_program(QUORLIX_GXX g++ REQUIRED)
find_program(QUORLIX_LD ld REQUIRED)
find_program(QUORLIX_OBJCOPY objcopy REQUIRED)

# What every freestanding build of the core takes, whatever the system.
set(QUORLIX_FREESTANDING_FLAGS
    -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -fno-stack-protector -nostdlib -Os -Wall -Wextra -I${CMAKE_SOURCE_DIR})

# quorlix_freestanding_objects(<out var> PORT <name> FLAGS <flag>...
#     SOURCES <source>... [COMPILER <g++>] [FOLDER <name>]
#     [AFTER <command>...] [DEPENDS <file>...])
# Compiles each source with the port's settings (QUORLIX_PORT_<name>) and
# the given flags, by the machine's g++ or the COMPILER given (a cross
# compiler), into the current build folder's objects/ (objects-<FOLDER>/
# where one folder builds several programs) and stores the object files in
# <out var>. AFTER is a command run on each object once it
# is made; the object's path is appended to it. DEPENDS names further
# files every object is made from (a map AFTER applies, say).
function(quorlix_freestanding_objects out)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "PORT;COMPILER;FOLDER" "FLAGS;SOURCES;AFTER;DEPENDS")
    if(NOT arg_COMPILER)
        set(arg_COMPILER ${QUORLIX_GXX})
    endif()
    set(objects)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/objects)
    if(arg_FOLDER)
        set(folder ${folder}-${arg_FOLDER})
    endif()
    file(MAKE_DIRECTORY ${folder})
    foreach(source IN LISTS arg_SOURCES)
        get_filename_component(name ${source} NAME)
        set(object ${folder}/${name}.o)
        set(after)
        if(arg_AFTER)
            set(after COMMAND ${arg_AFTER} ${object})
        endif()
        add_custom_command(
            OUTPUT ${object}
            COMMAND ${arg_COMPILER} ${arg_FLAGS} ${QUORLIX_FREESTANDING_FLAGS}
                    -DQUORLIX_PORT_${arg_PORT} -MD -MF ${object}.d -c ${source} -o ${object}
            ${after}
            DEPENDS ${source} ${arg_DEPENDS}
            DEPFILE ${object}.d
            COMMENT "Compiling ${name} for ${arg_PORT}"
            COMMAND_EXPAND_LISTS VERBATIM)
        list(APPEND objects ${object})
    endforeach()
    set(${out} ${objects} PARENT_SCOPE)
endfunction()

# The one size report: <out var> becomes a command that prints the size of
# file, for a COMMAND of the custom command that makes it.
function(quorlix_size_report_command out file)
    set(${out} ${CMAKE_COMMAND} -DIMAGE=${file} -P ${CMAKE_SOURCE_DIR}/cmake/size.cmake PARENT_SCOPE)
endfunction()

# Every program target records the file it makes in this property, which
# the tests read as $<TARGET_PROPERTY:<target>,QUORLIX_FILE>.
define_property(TARGET PROPERTY QUORLIX_FILE
    BRIEF_DOCS "The file a program target makes"
    FULL_DOCS "The file a program target makes, read by the tests and the archive.")
