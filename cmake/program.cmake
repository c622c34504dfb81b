# The programs. Every deliverable is one call of quorlix_program, which
# compiles it with its port's settings, links it, runs its post step
# (packing, conversion), reports its size and records its file in the
# target's QUORLIX_FILE property, which the tests and the archives read.
#
# Most are freestanding: compiled by the machine's own g++ (or a cross
# compiler) for another system (-m16 for DOS, -m32 for OS/2), with no C or
# C++ runtime, outside CMake's host compiler setup, and linked by a command
# of the program's own (ld with a script of ours, say). The few built over
# a C library (HOST) are ordinary executables of CMake's own compiler.

find_program(QUORLIX_GXX g++ REQUIRED)
find_program(QUORLIX_LD ld REQUIRED)
find_program(QUORLIX_OBJCOPY objcopy REQUIRED)

# What every freestanding build of the core takes, whatever the system.
set(QUORLIX_FREESTANDING_FLAGS
    -ffreestanding -fno-pic -fno-pie -fno-exceptions -fno-rtti
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics
    -fno-stack-protector -nostdlib -Os -Wall -Wextra -I${CMAKE_SOURCE_DIR})

# What the core, the back-ends and the stand-in take when CMake's own
# compiler builds them over the C library (HOST programs, the back-end
# tests' libraries): the same language as the freestanding builds, no
# exceptions, no run-time type information, no guarded statics, no unwind
# tables, so that nothing of the C++ run-time is needed.
set(QUORLIX_HOST_FLAGS
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-asynchronous-unwind-tables
    -Wall -Wextra)

# Every program target records the file it makes in QUORLIX_FILE, which the
# tests read as $<TARGET_PROPERTY:<target>,QUORLIX_FILE>; one with a post
# step records what its link made in QUORLIX_LINKED_FILE.
define_property(TARGET PROPERTY QUORLIX_FILE
    BRIEF_DOCS "The file a program target makes"
    FULL_DOCS "The file a program target makes, read by the tests and the archives.")
define_property(TARGET PROPERTY QUORLIX_LINKED_FILE
    BRIEF_DOCS "The file a program target's link step makes"
    FULL_DOCS "The file a program target's link step makes, before its post step.")

# quorlix_program(<target> PORT <port> FILE <file> [HOST] [NO_CORE]
#     SOURCES <source>... [FLAGS <flag>...] [COMPILER <c++>]
#     [AFTER <command>...] [OBJECT_DEPENDS <file>...] [DEPENDS <file>...]
#     [LINK <argument>...] [LIBRARIES <library>...]
#     [LINKED <file> POST <command>...])
#
# Builds the program <file> (relative: at the top of the build tree) as
# part of `all`, under the target <target>; a freestanding program's target
# needs a name other than its file's. Its sources are SOURCES, then the core
# (unless NO_CORE: a back-end test's own driver stands in for it), then the
# platform pieces every port shares, all compiled with the port's settings
# (QUORLIX_PORT_<PORT>, PORT one of QUORLIX_PORTS) and FLAGS.
#
# Freestanding (the default): each source is compiled with the freestanding
# flags by the machine's g++ or the COMPILER given (a cross compiler) into
# objects/<target>/; AFTER is a command run on each object once it is made,
# the object's path appended, and OBJECT_DEPENDS names further files every
# object is made from (a symbol map AFTER applies). LINK is the link
# command; `-o <linked> <objects> <LIBRARIES>` is appended to it. With a
# post step the link makes LINKED (relative: in the current build folder)
# and POST, with `<linked> <file>` appended, makes the program from it;
# without one the link makes the program. DEPENDS names further files the
# link and the post step read (a linker script, a stub). The size of each
# file made is reported.
#
# HOST: an executable of CMake's own compiler with the host flags, LINK its
# link options and LIBRARIES what it links.
function(quorlix_program target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "HOST;NO_CORE" "PORT;FILE;COMPILER;LINKED"
        "SOURCES;FLAGS;AFTER;OBJECT_DEPENDS;DEPENDS;LINK;LIBRARIES;POST")
    if(arg_UNPARSED_ARGUMENTS OR NOT arg_PORT OR NOT arg_FILE OR NOT arg_SOURCES)
        message(FATAL_ERROR "quorlix_program(${target}): PORT, FILE and SOURCES are needed "
                            "(not understood: ${arg_UNPARSED_ARGUMENTS})")
    endif()
    if(DEFINED arg_POST AND NOT DEFINED arg_LINKED OR DEFINED arg_LINKED AND NOT DEFINED arg_POST)
        message(FATAL_ERROR "quorlix_program(${target}): POST and LINKED go together")
    endif()
    quorlix_port_definition(definition ${arg_PORT})
    get_filename_component(file ${arg_FILE} ABSOLUTE BASE_DIR ${CMAKE_BINARY_DIR})
    get_filename_component(name ${file} NAME)
    # The shared platform pieces before the core: the linker lays out data
    # in this order, so the open-file records and the start of the read
    # buffer share the first page of data with the back-end's own record,
    # and the domain table (the core's) comes after them: a run with a
    # short configuration touches one page less.
    set(sources ${arg_SOURCES} ${QUORLIX_PLATFORM_SOURCES})
    if(NOT arg_NO_CORE)
        list(APPEND sources ${QUORLIX_CORE_SOURCES})
    endif()

    if(arg_HOST)
        if(arg_COMPILER OR arg_AFTER OR arg_OBJECT_DEPENDS OR arg_DEPENDS OR arg_POST)
            message(FATAL_ERROR "quorlix_program(${target}): a HOST program takes no "
                                "COMPILER, AFTER, OBJECT_DEPENDS, DEPENDS or POST")
        endif()
        get_filename_component(folder ${file} DIRECTORY)
        add_executable(${target} ${sources})
        target_compile_definitions(${target} PRIVATE ${definition})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
        target_compile_options(${target} PRIVATE ${QUORLIX_HOST_FLAGS} ${arg_FLAGS})
        target_link_options(${target} PRIVATE ${arg_LINK})
        target_link_libraries(${target} PRIVATE ${arg_LIBRARIES})
        set_target_properties(${target} PROPERTIES
            OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${folder}
            QUORLIX_FILE $<TARGET_FILE:${target}>)
        return()
    endif()

    if(NOT arg_LINK)
        message(FATAL_ERROR "quorlix_program(${target}): a freestanding program needs its LINK command")
    endif()
    if(name STREQUAL target)
        # The target's rule and the file's would have one name, and make
        # would drop the dependency between them, with a warning.
        message(FATAL_ERROR "quorlix_program(${target}): the target needs a name other than its file's")
    endif()
    if(NOT arg_COMPILER)
        set(arg_COMPILER ${QUORLIX_GXX})
    endif()
    set(objects)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/objects/${target})
    file(MAKE_DIRECTORY ${folder})
    foreach(source IN LISTS sources)
        get_filename_component(source_name ${source} NAME)
        set(object ${folder}/${source_name}.o)
        set(after)
        if(arg_AFTER)
            set(after COMMAND ${arg_AFTER} ${object})
        endif()
        add_custom_command(
            OUTPUT ${object}
            COMMAND ${arg_COMPILER} ${arg_FLAGS} ${QUORLIX_FREESTANDING_FLAGS}
                    -D${definition} -MD -MF ${object}.d -c ${source} -o ${object}
            ${after}
            DEPENDS ${source} ${arg_OBJECT_DEPENDS}
            DEPFILE ${object}.d
            COMMENT "Compiling ${source_name} for ${arg_PORT}"
            COMMAND_EXPAND_LISTS VERBATIM)
        list(APPEND objects ${object})
    endforeach()

    if(DEFINED arg_POST)
        get_filename_component(linked ${arg_LINKED} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    else()
        set(linked ${file})
    endif()
    add_custom_command(
        OUTPUT ${linked}
        COMMAND ${arg_LINK} -o ${linked} ${objects} ${arg_LIBRARIES}
        COMMAND ${CMAKE_COMMAND} -DIMAGE=${linked} -P ${CMAKE_SOURCE_DIR}/cmake/size.cmake
        DEPENDS ${objects} ${arg_LIBRARIES} ${arg_DEPENDS}
        COMMENT "Linking ${linked}"
        COMMAND_EXPAND_LISTS VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${file})
    set_target_properties(${target} PROPERTIES QUORLIX_FILE ${file})
    if(DEFINED arg_POST)
        # A tool of this build (elf2lx) is made first, and made again first
        # when its sources change.
        list(GET arg_POST 0 tool)
        set(tool_target)
        if(TARGET ${tool})
            set(tool_target ${tool})
        endif()
        get_filename_component(linked_name ${linked} NAME)
        add_custom_command(
            OUTPUT ${file}
            COMMAND ${arg_POST} ${linked} ${file}
            COMMAND ${CMAKE_COMMAND} -DIMAGE=${file} -P ${CMAKE_SOURCE_DIR}/cmake/size.cmake
            DEPENDS ${linked} ${tool_target} ${arg_DEPENDS}
            COMMENT "Making ${name} from ${linked_name}"
            COMMAND_EXPAND_LISTS VERBATIM)
        set_target_properties(${target} PROPERTIES QUORLIX_LINKED_FILE ${linked})
    endif()
endfunction()
