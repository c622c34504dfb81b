# Run by `cmake --install` after the files: the two links and the
# configuration. Set before it: quorlix_program_dir, quorlix_bindir and
# quorlix_sysconfdir, quorlix_docdir (as configured, relative to the prefix or absolute)
# and quorlix_configuration (the file to install where there is none).

# The folders as GNUInstallDirs makes them for the prefix installed to,
# which `--prefix` may have changed since the build was configured. The
# library folder is given so that the module asks nothing of a compiler.
set(CMAKE_INSTALL_BINDIR ${quorlix_bindir})
set(CMAKE_INSTALL_SYSCONFDIR ${quorlix_sysconfdir})
set(CMAKE_INSTALL_DOCDIR ${quorlix_docdir})
set(CMAKE_INSTALL_LIBDIR lib)
include(GNUInstallDirs)
set(program_dir ${CMAKE_INSTALL_PREFIX}/${quorlix_program_dir})
set(configuration ${CMAKE_INSTALL_FULL_SYSCONFDIR}/quorlix/quorlix.ctl)

# name (as the installed system sees it) -> what it points to. A link is
# made afresh; anything else of that name is the sysop's and stays.
function(quorlix_link name target)
    set(path "$ENV{DESTDIR}${name}")
    if(EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        message(STATUS "Keeping: ${path} (not a link)")
        return()
    endif()
    message(STATUS "Linking: ${path} -> ${target}")
    get_filename_component(folder "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(REMOVE "${path}")
    file(CREATE_LINK "${target}" "${path}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${name}")
    set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

file(RELATIVE_PATH to_program ${CMAKE_INSTALL_FULL_BINDIR} ${program_dir}/quorlix)
quorlix_link(${CMAKE_INSTALL_FULL_BINDIR}/quorlix ${to_program})
quorlix_link(${program_dir}/quorlix.ctl ${configuration})

# An existing configuration is never replaced, nor a link of that name
# followed; the new sample lies in the documentation folder.
if(EXISTS "$ENV{DESTDIR}${configuration}" OR IS_SYMLINK "$ENV{DESTDIR}${configuration}")
    message(STATUS "Keeping: $ENV{DESTDIR}${configuration} (the new sample is sample.ctl "
                   "in ${CMAKE_INSTALL_FULL_DOCDIR})")
else()
    # file(INSTALL) puts DESTDIR in front itself.
    get_filename_component(folder "${configuration}" DIRECTORY)
    file(INSTALL ${quorlix_configuration} DESTINATION "${folder}"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
