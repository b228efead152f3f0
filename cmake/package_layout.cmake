# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) once the files are installed into its staging
# folder and before the Debian package is made from them: the programs go to /usr/games/,
# where Debian's DOOM packages keep theirs, and every file takes the time of the last commit
# (SOURCE_DATE_EPOCH where it is set), so that the same sources give the same package. The
# dist folder is emptied first, so that it holds only this release's files.
file(GLOB old_files ${CPACK_OUTPUT_FILE_PREFIX}/*)
if(old_files)
    file(REMOVE_RECURSE ${old_files})
endif()

file(GLOB bin_dirs LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/usr/bin
     ${CPACK_TEMPORARY_DIRECTORY}/*/usr/bin)
foreach(bin ${bin_dirs})
    get_filename_component(usr ${bin} DIRECTORY)
    file(RENAME ${bin} ${usr}/games)
endforeach()

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
    execute_process(COMMAND git -C ${CPACK_KVELDAR_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch STREQUAL "")
    # CPack itself dates the package's own members by it.
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -exec touch -h -d @${epoch} {} +
                    COMMAND_ERROR_IS_FATAL ANY)
endif()
