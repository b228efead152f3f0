# KVELDAR.COM, the DOS program: the core's sources (core_sources.cmake) and the DOS platform
# layer compiled for 16-bit real mode with the machine's own g++ (-m16) and binutils, by
# one custom command per source, linked with src/platform/dos/com.ld.
#
# KVELDAR_DOS is AUTO by default: the program is built where a probe shows the tools can
# build it, and skipped with a warning that says why elsewhere. ON insists, OFF skips.

kveldar_cross_part_option(KVELDAR_DOS
    "Build KVELDAR.COM, the DOS program: AUTO (where the compiler can), ON or OFF")
if(NOT KVELDAR_DOS)
    return()
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(dos_default_cxx ${CMAKE_CXX_COMPILER})
else()
    find_program(dos_default_cxx NAMES g++)
endif()
set(KVELDAR_DOS_CXX "${dos_default_cxx}" CACHE FILEPATH "The g++ that builds KVELDAR.COM")
find_program(KVELDAR_DOS_AS NAMES as)
find_program(KVELDAR_DOS_LD NAMES ld)
find_program(KVELDAR_DOS_OBJCOPY NAMES objcopy)

# 386 code for real mode. -march=i386: no later instructions (DOSBox 0.74 hangs on cmov);
# libcall string operations: gcc's inline rep movs/stos would use 16-bit SI and DI;
# -fpie -fvisibility=hidden: globals through 32-bit GOT-relative addresses, never 16-bit
# absolute ones.
# KVELDAR_SCREEN_TEXTS_ONLY: the failure texts without the host programs' standard-error
# lines, which the DOS program never writes.
set(KVELDAR_DOS_FLAGS
    -m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
    -fpie -fvisibility=hidden -mstringop-strategy=libcall
    -fno-tree-loop-distribute-patterns -Os -std=c++17 -Wall -Wextra -Werror
    -DKVELDAR_SCREEN_TEXTS_ONLY
    -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR})
set(dos_ld_flags -m elf_i386 -static -nostdlib -z noexecstack --no-warn-rwx-segments
    --orphan-handling=error)

# Compiles, assembles and links a tiny program with the flags above; sets dos_problem to
# what failed, or leaves it empty.
function(kveldar_probe_dos)
    set(dos_problem "" PARENT_SCOPE)
    foreach(tool KVELDAR_DOS_CXX KVELDAR_DOS_AS KVELDAR_DOS_LD KVELDAR_DOS_OBJCOPY)
        if(NOT ${tool})
            set(dos_problem "no ${tool} found" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(dir ${CMAKE_BINARY_DIR}/dos_probe)
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/probe.cpp "int counter;\nextern \"C\" int probe() { return ++counter; }\n")
    foreach(step
            "${KVELDAR_DOS_CXX};${KVELDAR_DOS_FLAGS};-S;probe.cpp;-o;probe.s"
            "${KVELDAR_DOS_AS};--32;probe.s;-o;probe.o"
            "${KVELDAR_DOS_LD};${dos_ld_flags};-e;probe;-Ttext=0x100;-o;probe.elf;probe.o"
            "${KVELDAR_DOS_OBJCOPY};-O;binary;probe.elf;probe.com")
        execute_process(COMMAND ${step} WORKING_DIRECTORY ${dir}
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
        if(failed)
            list(GET step 0 program)
            string(REGEX REPLACE "\n.*" "" errors "${errors}")
            set(dos_problem "${program} failed on a probe: ${errors}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

kveldar_probe_dos()
if(NOT dos_problem STREQUAL "")
    kveldar_cross_part_missing(KVELDAR_DOS KVELDAR.COM "${dos_problem}" "KVELDAR.COM needs \
g++ that can emit 16-bit code (-m16) and binutils for i386 (as --32, ld -m elf_i386); \
KVELDAR_DOS_CXX names the g++, KVELDAR_DOS=OFF skips it")
    return()
endif()
message(STATUS "KVELDAR.COM: built with ${KVELDAR_DOS_CXX} -m16")

# The DOS platform layer (startup.S apart) and the program's entry point.
set(KVELDAR_DOS_SOURCES
    src/platform/dos/dos.cpp
    src/platform/dos/interrupt.cpp
    src/platform/dos/runtime.cpp
    src/programs/kveldar_dos.cpp
)

# Every object depends on every header: a header change rebuilds the whole program (a
# second or two). The Makefile generator keeps a custom command's dependency file entries
# after a header is gone, and would then rebuild those objects on every build.
file(GLOB_RECURSE dos_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h
     ${PROJECT_SOURCE_DIR}/assets/*.h)

set(dos_dir ${CMAKE_BINARY_DIR}/dos)
file(MAKE_DIRECTORY ${dos_dir}/obj)
set(dos_sources ${KVELDAR_CORE_SOURCES} ${KVELDAR_STREAM_SOURCES} ${KVELDAR_KEY_SOURCES}
                ${KVELDAR_DOS_SOURCES})
set(dos_objects ${dos_dir}/obj/startup.o)
add_custom_command(
    OUTPUT ${dos_dir}/obj/startup.o
    COMMAND ${KVELDAR_DOS_AS} --32 ${PROJECT_SOURCE_DIR}/src/platform/dos/startup.S
            -o ${dos_dir}/obj/startup.o
    DEPENDS src/platform/dos/startup.S
    COMMENT "Assembling startup.S for DOS")
foreach(source ${dos_sources})
    string(REPLACE "/" "_" name ${source})
    set(object ${dos_dir}/obj/${name}.o)
    add_custom_command(
        OUTPUT ${object}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tools/dos_compile.sh ${KVELDAR_DOS_CXX}
                ${KVELDAR_DOS_AS} ${PROJECT_SOURCE_DIR}/${source} ${object} ${KVELDAR_DOS_FLAGS}
        DEPENDS ${source} tools/dos_compile.sh ${dos_headers}
        BYPRODUCTS ${dos_dir}/obj/${name}.s
        COMMENT "Compiling ${source} for DOS")
    list(APPEND dos_objects ${object})
endforeach()

# The same tools and flags for scripts (tests/dos_link_test.sh), as bash arrays.
set(dos_shell "")
foreach(name KVELDAR_DOS_CXX KVELDAR_DOS_AS KVELDAR_DOS_LD KVELDAR_DOS_FLAGS dos_ld_flags)
    list(JOIN ${name} "' '" words)
    string(APPEND dos_shell "${name}=('${words}')\n")
endforeach()
file(WRITE ${dos_dir}/tools.sh "# Written by cmake/dos.cmake.\n${dos_shell}")

set(kveldar_com ${dos_dir}/KVELDAR.COM)
add_custom_command(
    OUTPUT ${kveldar_com}
    COMMAND ${KVELDAR_DOS_LD} ${dos_ld_flags} -T ${PROJECT_SOURCE_DIR}/src/platform/dos/com.ld
            -o ${dos_dir}/kveldar.elf ${dos_objects}
    COMMAND ${KVELDAR_DOS_OBJCOPY} -O binary --only-section=.text --only-section=.rodata
            --only-section=.data ${dos_dir}/kveldar.elf ${kveldar_com}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/KVELDAR.DOC ${dos_dir}/KVELDAR.DOC
    DEPENDS ${dos_objects} src/platform/dos/com.ld KVELDAR.DOC
    BYPRODUCTS ${dos_dir}/kveldar.elf ${dos_dir}/KVELDAR.DOC
    COMMENT "Linking the DOS program KVELDAR.COM")
add_custom_target(kveldar_dos ALL DEPENDS ${kveldar_com})
# Installed for copying into DOSBox or onto a DOS machine; the Debian package leaves it out
# (the DOS zip carries it).
include(GNUInstallDirs)
install(FILES ${kveldar_com} DESTINATION ${CMAKE_INSTALL_DATADIR}/kveldar COMPONENT dos)
