# The ports: one name each, the folder under platform/ and the suffix of the
# per-port tests (core_tests_<port>, address_model_<port>, fuzz_<name>_<port>).
# platform/target.h turns the build's QUORLIX_PORT_<NAME> into the port's
# settings; a new port is one more name here, its settings there and its
# folder under platform/.
set(QUORLIX_PORTS dos os2 win32 posix)

# <out var> becomes the preprocessor name that picks the port's settings
# (dos: QUORLIX_PORT_DOS).
function(quorlix_port_definition out port)
    if(NOT port IN_LIST QUORLIX_PORTS)
        message(FATAL_ERROR "unknown port '${port}': the ports are ${QUORLIX_PORTS}")
    endif()
    string(TOUPPER ${port} name)
    set(${out} QUORLIX_PORT_${name} PARENT_SCOPE)
endfunction()
