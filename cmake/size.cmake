# Prints the size of a finished program: cmake -DIMAGE=<file> -P size.cmake
file(SIZE "${IMAGE}" bytes)
get_filename_component(name "${IMAGE}" NAME)
message(STATUS "${name}: ${bytes} bytes")
