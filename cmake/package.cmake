# Installation and release files. `cmake --install` lays out the programs, manual pages,
# manual, changelog, desktop entry, icon and AppStream metadata under the prefix as
# GNUInstallDirs names them (bin/, share/man/man6/, share/doc/kveldar/, ...).
#
# `cmake --build <build> --target package` (CPack) then writes the release files into
# <build>/dist/: the Debian package kveldar_<version>_amd64.deb (programs in /usr/games/, as
# Debian's DOOM packages place them, and no KVELDAR.COM), then, by
# packaging/release_archives.sh, the DOS, Windows and web zips for whatever this build made,
# the source as `git archive` makes it, and SHA256SUMS over them all.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME kveldar)

# The AppStream id, which names the desktop entry and the metainfo file.
set(KVELDAR_APP_ID io.github.kveldar.kveldar)
set(KVELDAR_MAINTAINER "kveldar developers <kveldar@kveldar.invalid>" CACHE STRING
    "Maintainer of the Debian package and its changelog: NAME <ADDRESS>")

# The version's section of CHANGELOG.md gives the release date; a version without one is an
# error, so that --version, the packages and the changelog cannot disagree.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading
     REGEX "^## ${PROJECT_VERSION} \\([0-9-]+ [0-9:]+ UTC\\)$")
if(NOT release_heading MATCHES "\\(([0-9]+-[0-9]+-[0-9]+) ")
    message(FATAL_ERROR "CHANGELOG.md has no section \"## ${PROJECT_VERSION} (YYYY-MM-DD HH:MM UTC)\" "
                        "for the version in project()")
endif()
set(KVELDAR_RELEASE_DATE ${CMAKE_MATCH_1})

set(package_dir ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${package_dir})

# Manual pages and the changelog, compressed as Debian wants them (gzip -n: no name or
# time stamp, so the same text gives the same bytes).
set(man_pages kveldar-headless)
if(KVELDAR_SDL)
    list(APPEND man_pages kveldar)
endif()
set(man_files "")
# The build's pages name KVELDAR.DOC under the configured prefix; an install writes them
# again for its own (install_man_pages.cmake).
set(KVELDAR_DOC_FILE ${CMAKE_INSTALL_FULL_DOCDIR}/KVELDAR.DOC)
foreach(page ${man_pages})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/${page}.6.in ${package_dir}/${page}.6 @ONLY)
    list(APPEND man_files ${package_dir}/${page}.6.gz)
endforeach()
add_custom_command(
    OUTPUT ${package_dir}/changelog
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
            -DOUT=${package_dir}/changelog -DMAINTAINER=${KVELDAR_MAINTAINER}
            -P ${PROJECT_SOURCE_DIR}/packaging/debian_changelog.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/packaging/debian_changelog.cmake
    COMMENT "Writing CHANGELOG.md as a Debian changelog"
    VERBATIM)
foreach(text ${man_files} ${package_dir}/changelog.gz)
    string(REGEX REPLACE "\\.gz$" "" plain ${text})
    add_custom_command(
        OUTPUT ${text}
        COMMAND gzip -9nf -k ${plain}
        DEPENDS ${plain}
        VERBATIM)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/kveldar.metainfo.xml.in
               ${package_dir}/${KVELDAR_APP_ID}.metainfo.xml @ONLY)
add_custom_target(kveldar_package_files ALL DEPENDS ${man_files} ${package_dir}/changelog.gz)

install(TARGETS kveldar-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
    set(KVELDAR_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
    set(KVELDAR_WORK_DIR [[${package_dir}/installed]])
    set(KVELDAR_MAN_PAGES [[${man_pages}]])
    set(KVELDAR_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
    set(KVELDAR_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
    set(PROJECT_VERSION [[${PROJECT_VERSION}]])
    set(KVELDAR_RELEASE_DATE [[${KVELDAR_RELEASE_DATE}]])
    include([[${PROJECT_SOURCE_DIR}/cmake/install_man_pages.cmake]])")
install(FILES KVELDAR.DOC packaging/copyright ${package_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(KVELDAR_SDL)
    install(TARGETS kveldar RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES packaging/kveldar.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
            RENAME ${KVELDAR_APP_ID}.desktop)
    install(FILES packaging/kveldar.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${package_dir}/${KVELDAR_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kveldar)
set(CPACK_PACKAGE_VENDOR "the kveldar developers")
set(CPACK_PACKAGE_CONTACT ${KVELDAR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make the first episode of a DOOM WAD harder or easier")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kveldar rewrites the objects of maps E1M1 to E1M9 in a DOOM WAD, in place:
settings 1 to 6 turn ordinary objects into monsters and promote monsters up
a ladder from former human to baron of hell; setting -1 turns the common
monsters into explosive barrels. The first run saves the original objects
in KVELDAR.BAK, and setting 0 gives them back.
.
kveldar shows its title, menu and closing screen in a window;
kveldar-headless takes its keys from standard input and writes each screen
as a PNG file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "freedoom | doom-wad, chocolate-doom | doom-engine")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL kveldar)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR}/dist)
# Before the package is made: the programs moved to games/ and the dist folder emptied;
# after it, the archives and the checksums.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_layout.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_archives.cmake)
set(CPACK_KVELDAR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_KVELDAR_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_KVELDAR_VERSION ${PROJECT_VERSION})
include(CPack)
