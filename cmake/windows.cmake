# kveldar.exe and kveldar-headless.exe, the Windows programs: cmake/windows/ built as a
# project of its own with the mingw-w64 toolchain (windows-toolchain.cmake), into
# <build>/windows/. It takes the console font's glyphs from this build.
#
# KVELDAR_WINDOWS is AUTO by default: the programs are built where x86_64-w64-mingw32-g++
# is installed, and skipped with a warning elsewhere. ON insists, OFF skips.

kveldar_cross_part_option(KVELDAR_WINDOWS
    "Build kveldar.exe and kveldar-headless.exe: AUTO (where mingw-w64 is installed), ON or OFF")
if(NOT KVELDAR_WINDOWS)
    return()
endif()

find_program(KVELDAR_WINDOWS_CXX NAMES x86_64-w64-mingw32-g++)
if(NOT KVELDAR_WINDOWS_CXX)
    kveldar_cross_part_missing(KVELDAR_WINDOWS kveldar.exe "no x86_64-w64-mingw32-g++ found"
        "the Windows programs need x86_64-w64-mingw32-g++ (Debian package \
g++-mingw-w64-x86-64); KVELDAR_WINDOWS=OFF skips them")
    return()
endif()
message(STATUS "kveldar.exe: built with ${KVELDAR_WINDOWS_CXX}")

include(ExternalProject)
set(KVELDAR_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
ExternalProject_Add(kveldar_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/windows
    BINARY_DIR ${KVELDAR_WINDOWS_DIR}
    PREFIX ${CMAKE_BINARY_DIR}/windows-build
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/windows-toolchain.cmake
        -DCMAKE_CXX_COMPILER=${KVELDAR_WINDOWS_CXX}
        -DCMAKE_BUILD_TYPE=Release
        -DKVELDAR_TOP=${PROJECT_SOURCE_DIR}
        -DKVELDAR_GLYPHS_CPP=${glyphs_cpp}
        -DKVELDAR_VERSION=${PROJECT_VERSION}
        -DKVELDAR_WERROR=${KVELDAR_WERROR}
    # Its own build decides what changed.
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    DEPENDS kveldar_adapter
    BUILD_BYPRODUCTS ${KVELDAR_WINDOWS_DIR}/kveldar.exe ${KVELDAR_WINDOWS_DIR}/kveldar-headless.exe)
add_custom_command(TARGET kveldar_windows POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/KVELDAR.DOC
            ${KVELDAR_WINDOWS_DIR}/KVELDAR.DOC)
