# Prints the size of the finished image: cmake -DIMAGE=<file> -P size.cmake
file(SIZE "${IMAGE}" bytes)
get_filename_component(name "${IMAGE}" NAME)
message(STATUS "${name}: ${bytes} bytes")
