# Run-time checks for the host test programs.
#
#   -DQUORLIX_SANITIZE=ON  builds every host test program (every executable that
#                          links GoogleTest) with AddressSanitizer and
#                          UndefinedBehaviorSanitizer; the first report ends the
#                          program with a failure. The target host_tests
#                          builds them, and the tests sanitize_<program> run
#                          them (ctest -R '^sanitize_').
#   otherwise, when valgrind is found, the core's unit tests of every port
#   (core_tests_<port>) also run under valgrind as the CTest tests
#   valgrind_core_tests_<port>.
#
# The freestanding DOS and OS/2 images are never touched: they have no run-time
# library for the sanitizers to hook into. The flags are applied once every
# directory has declared its targets, so the test folders need no line of
# their own.

option(QUORLIX_SANITIZE "Build the host tests with AddressSanitizer and UBSan" OFF)

set(QUORLIX_SANITIZE_FLAGS
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

if(NOT QUORLIX_SANITIZE)
    find_program(QUORLIX_VALGRIND valgrind)
endif()

# Collects the executables under dir that link GoogleTest.
function(quorlix_collect_host_tests dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(type STREQUAL "EXECUTABLE" AND libraries MATCHES "GTest::")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        quorlix_collect_host_tests(${subdir} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(quorlix_add_host_checks)
    if(QUORLIX_SANITIZE)
        quorlix_collect_host_tests(${CMAKE_SOURCE_DIR} hostTests)
        # host_tests builds just these and the sanitize_* tests run just them,
        # so that a sanitizer build need not make and run everything twice.
        add_custom_target(host_tests)
        foreach(target IN LISTS hostTests)
            target_compile_options(${target} PRIVATE ${QUORLIX_SANITIZE_FLAGS})
            target_link_options(${target} PRIVATE ${QUORLIX_SANITIZE_FLAGS})
            add_dependencies(host_tests ${target})
            add_test(NAME sanitize_${target} COMMAND ${target})
            set_tests_properties(sanitize_${target} PROPERTIES TIMEOUT 900)
        endforeach()
        message(STATUS "Sanitizers on for: ${hostTests}")
    elseif(QUORLIX_VALGRIND)
        foreach(port IN LISTS QUORLIX_PORTS)
            if(TARGET core_tests_${port})
                add_test(NAME valgrind_core_tests_${port}
                    COMMAND ${QUORLIX_VALGRIND} --error-exitcode=1 --leak-check=full
                            --errors-for-leak-kinds=definite,indirect --quiet
                            $<TARGET_FILE:core_tests_${port}>)
                set_tests_properties(valgrind_core_tests_${port} PROPERTIES TIMEOUT 900)
            endif()
        endforeach()
    endif()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorlix_add_host_checks)
