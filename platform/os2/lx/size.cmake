# Prints the size of the finished executable: cmake -DIMAGE=<file> -P size.cmake
file(SIZE ${IMAGE} size)
get_filename_component(name ${IMAGE} NAME)
message(STATUS "${name}: ${size} bytes")
