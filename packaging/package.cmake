# Builds the release archive: cmake -DSOURCE_DIR=... -DCOM=... -DEXE=...
#   -DWIN=... -DSTAGE=... -DARCHIVE=... -DZIP=... -P package.cmake
#
# The archive is laid out as a FreeDOS package, with FILE_ID.DIZ at its root
# for BBS file areas. Every name is upper case 8.3; the text files are stored
# with CR LF as they are in the source tree.

foreach(variable SOURCE_DIR COM EXE WIN STAGE ARCHIVE ZIP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "package.cmake needs -D${variable}=...")
    endif()
endforeach()

# Archive name -> file it is made from, in the order the archive lists them.
set(entries
    FILE_ID.DIZ             ${SOURCE_DIR}/packaging/FILE_ID.DIZ
    APPINFO/QUORLIX.LSM     ${SOURCE_DIR}/packaging/QUORLIX.LSM
    BIN/QUORLIX.COM         ${COM}
    BIN/QUORLIX2.EXE        ${EXE}
    BIN/QUORLIXW.EXE        ${WIN}
    BIN/SAMPLE.CTL          ${SOURCE_DIR}/docs/SAMPLE.CTL
    DOC/QUORLIX/QUORLIX.TXT ${SOURCE_DIR}/docs/QUORLIX.TXT)

file(REMOVE_RECURSE ${STAGE})
file(REMOVE ${ARCHIVE})
set(names)
list(LENGTH entries count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET entries ${i} name)
    list(GET entries ${j} from)
    if(NOT EXISTS ${from})
        message(FATAL_ERROR "package: ${from} is missing (build it first)")
    endif()
    get_filename_component(dir ${STAGE}/${name} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    configure_file(${from} ${STAGE}/${name} COPYONLY)
    list(APPEND names ${name})
endforeach()

# Every file carries the release date, its time the version (0:02 for
# v0.02), as DOS releases do; in UTC so that the archive is the same
# wherever it is built. -X leaves out Unix owners and extra time stamps,
# -k marks the entries as made under MS-DOS, which old unpackers expect.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -d "2026-12-22 00:02:00" ${names}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE touched)
if(NOT touched EQUAL 0)
    message(FATAL_ERROR "package: cannot set the file dates")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP} -q -X -k -D -9 ${ARCHIVE} ${names}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "package: zip failed (${zipped})")
endif()
