# Run at install time (package.cmake's install(CODE)): the manual pages, gzipped as Debian
# wants them, whose FILES section names KVELDAR.DOC where this install puts it. Only now is
# the prefix known: `cmake --install --prefix DIR` and the Debian package (/usr) choose
# their own.
#
# Expects KVELDAR_SOURCE_DIR, KVELDAR_WORK_DIR (in the build), KVELDAR_MAN_PAGES (their
# names), KVELDAR_MANDIR and KVELDAR_DOCDIR (as GNUInstallDirs gives them: under the prefix,
# or absolute), PROJECT_VERSION and KVELDAR_RELEASE_DATE.
foreach(dir KVELDAR_MANDIR KVELDAR_DOCDIR)
    if(NOT IS_ABSOLUTE "${${dir}}")
        set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
endforeach()
set(KVELDAR_DOC_FILE "${KVELDAR_DOCDIR}/KVELDAR.DOC")
file(MAKE_DIRECTORY "${KVELDAR_WORK_DIR}")
foreach(page ${KVELDAR_MAN_PAGES})
    configure_file("${KVELDAR_SOURCE_DIR}/packaging/${page}.6.in" "${KVELDAR_WORK_DIR}/${page}.6"
                   @ONLY)
    # gzip -n: no name or time stamp, so the same text gives the same bytes.
    execute_process(COMMAND gzip -9nf "${KVELDAR_WORK_DIR}/${page}.6" COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL "${KVELDAR_WORK_DIR}/${page}.6.gz" DESTINATION "${KVELDAR_MANDIR}/man6")
endforeach()
