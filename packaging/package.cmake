# Builds the release archive: cmake -DSOURCE_DIR=... -DCOM=... -DEXE=...
#   -DWIN=... -DSTAGE=... -DARCHIVE=... -DZIP=... -DQUORLIX_VERSION=...
#   -DQUORLIX_RELEASE_DATE=... -P package.cmake
#
# The archive is laid out as a FreeDOS package, with FILE_ID.DIZ at its root
# for BBS file areas. Every name is upper case 8.3; the text files are stored
# with CR LF as they are in the source tree. FILE_ID.DIZ and the LSM entry
# get the version and the release date put in (@QUORLIX_VERSION@,
# @QUORLIX_RELEASE_DATE@).

foreach(variable SOURCE_DIR COM EXE WIN STAGE ARCHIVE ZIP QUORLIX_VERSION QUORLIX_RELEASE_DATE)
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
# The history and the licence beside the guide; the licence is the tree's
# LICENSE, given CR LF line ends on the way.
list(APPEND entries
    DOC/QUORLIX/HISTORY.TXT ${SOURCE_DIR}/packaging/HISTORY.TXT
    DOC/QUORLIX/LICENSE.TXT ${SOURCE_DIR}/LICENSE)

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
    if(name MATCHES "\\.(DIZ|LSM)$" OR name STREQUAL "DOC/QUORLIX/LICENSE.TXT")
        configure_file(${from} ${STAGE}/${name} @ONLY NEWLINE_STYLE CRLF)
    else()
        configure_file(${from} ${STAGE}/${name} COPYONLY)
    endif()
    list(APPEND names ${name})
endforeach()

# Every file carries the release date, its time the version (0:02 for
# v0.02), as DOS releases do; in UTC so that the archive is the same
# wherever it is built. -X leaves out Unix owners and extra time stamps,
# -k marks the entries as made under MS-DOS, which old unpackers expect.
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1:\\2" time ${QUORLIX_VERSION})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TZ=UTC touch -d "${QUORLIX_RELEASE_DATE} ${time}:00" ${names}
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
