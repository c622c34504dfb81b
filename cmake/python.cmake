# The Python tests (Python 3, standard library only).
#
# quorlix_python_test(<name> SCRIPT <file> [ARGS <argument>...]
#     [ENVIRONMENT <variable>=<value>...] [TIMEOUT <seconds>]
#     [SKIP_RETURN_CODE <code>])
# A CTest test that runs the script with the found Python 3. Its search
# path is set here once, for every Python test: tests/ at the top of the
# source tree, so that the script imports the harness package
# (tests/harness) as harness. Byte code goes to the build tree, not beside
# the sources. A script that cannot run its real component (an emulator,
# an image) ends with SKIP_RETURN_CODE, and CTest reports it skipped.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(quorlix_python_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "SCRIPT;TIMEOUT;SKIP_RETURN_CODE" "ARGS;ENVIRONMENT")
    if(NOT arg_SCRIPT OR arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quorlix_python_test(${name}): SCRIPT missing or unknown arguments")
    endif()
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} ${arg_SCRIPT} ${arg_ARGS})
    set(environment PYTHONPATH=${CMAKE_SOURCE_DIR}/tests
                    PYTHONPYCACHEPREFIX=${CMAKE_BINARY_DIR}/pycache ${arg_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    if(arg_TIMEOUT)
        set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
    if(DEFINED arg_SKIP_RETURN_CODE)
        set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE ${arg_SKIP_RETURN_CODE})
    endif()
endfunction()

# quorlix_package_fixture(<fixture> <target>): the test <fixture>_build,
# which builds a target that is not part of `all` (an archive, the Debian
# packages) before the tests that require the fixture look at it.
function(quorlix_package_fixture fixture target)
    add_test(NAME ${fixture}_build
        COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target})
    set_tests_properties(${fixture}_build PROPERTIES FIXTURES_SETUP ${fixture})
endfunction()
