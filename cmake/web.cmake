# The web page: the core compiled to WebAssembly by emscripten, with the page's own files,
# into one folder (build/.../web) that can be copied to any static web host. Included from
# the top CMakeLists.txt, after the host libraries (the glyph table) are defined.
find_program(KVELDAR_EMXX em++)
if(KVELDAR_WEB AND NOT KVELDAR_EMXX)
    message(WARNING "em++ not found: the web page is not built (Debian package emscripten)")
elseif(KVELDAR_WEB)
    set(web_dir ${PROJECT_BINARY_DIR}/web)
    set(web_sources ${KVELDAR_CORE_SOURCES} ${KVELDAR_REPORT_SOURCES} ${KVELDAR_STREAM_SOURCES}
        ${KVELDAR_HOST_PLAIN_SOURCES})
    list(TRANSFORM web_sources PREPEND ${PROJECT_SOURCE_DIR}/)
    list(APPEND web_sources
        ${glyphs_cpp}
        ${PROJECT_SOURCE_DIR}/src/platform/web/web.cpp
        ${PROJECT_SOURCE_DIR}/src/programs/kveldar_web.cpp)
    file(GLOB_RECURSE web_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h
         ${PROJECT_SOURCE_DIR}/assets/*.h)
    set(web_flags -std=c++17 -Os -fno-exceptions -fno-rtti -Wall -Wextra -Wshadow
        -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR})
    if(KVELDAR_WERROR)
        list(APPEND web_flags -Werror)
    endif()
    # A key wait suspends the program's stack (Asyncify) instead of blocking the page; each
    # run is a new instance (MODULARIZE) so that its globals start at zero. The page's report
    # is an instance without main (noInitialRun) whose kveldar_report it calls through ccall,
    # which waits while the stack is suspended for a read.
    set(web_link_flags
        -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sMODULARIZE -sEXPORT_NAME=createKveldar
        -sENVIRONMENT=web -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0 -sMALLOC=emmalloc
        "-sINCOMING_MODULE_JS_API=[page,instantiateWasm,onRuntimeInitialized,print,printErr,onAbort,noInitialRun]"
        "-sEXPORTED_RUNTIME_METHODS=[ccall,UTF8ToString]")
    # Debian's emscripten runs its JavaScript tools under the system node, which does not
    # look in /usr/share/nodejs (acorn) by itself.
    add_custom_command(
        OUTPUT ${web_dir}/kveldar.js ${web_dir}/kveldar.wasm
        COMMAND ${CMAKE_COMMAND} -E make_directory ${web_dir}
        COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${KVELDAR_EMXX}
                ${web_flags} ${web_sources} ${web_link_flags} -o ${web_dir}/kveldar.js
        DEPENDS ${web_sources} ${web_headers} ${PROJECT_SOURCE_DIR}/cmake/web.cmake
        COMMENT "Building the web page with emscripten"
        VERBATIM)
    set(page_files index.html served.js page.js program.js files.js screen.js run.js offers.js
                   report.js words.js manifest.webmanifest)
    foreach(page_file ${page_files})
        configure_file(${PROJECT_SOURCE_DIR}/src/platform/web/${page_file}
                       ${web_dir}/${page_file} COPYONLY)
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/kveldar.svg ${web_dir}/icon.svg COPYONLY)
    # The plain manual and the licence beside the page, as the zip has them, so that they are
    # kept offline too.
    configure_file(${PROJECT_SOURCE_DIR}/KVELDAR.DOC ${web_dir}/KVELDAR.DOC COPYONLY)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${web_dir}/LICENSE.txt COPYONLY)
    # The manual, one click from the page.
    add_custom_command(
        OUTPUT ${web_dir}/KVELDAR.DOC.html
        COMMAND ${CMAKE_COMMAND} -DDOC=${PROJECT_SOURCE_DIR}/KVELDAR.DOC
                -DOUT=${web_dir}/KVELDAR.DOC.html -P ${PROJECT_SOURCE_DIR}/cmake/manual_html.cmake
        DEPENDS ${PROJECT_SOURCE_DIR}/KVELDAR.DOC ${PROJECT_SOURCE_DIR}/cmake/manual_html.cmake
        VERBATIM)
    # The installed app's icons, from the project's icon, at the sizes browsers ask for; then
    # the service worker that keeps every file of the folder for use offline, named by the
    # release and a digest of them all, so that a rebuild that changes any is fetched anew.
    # Node is there wherever em++ is (emscripten runs on it).
    find_program(KVELDAR_NODE node REQUIRED)
    set(web_icons ${web_dir}/icon-192.png ${web_dir}/icon-512.png)
    add_custom_command(
        OUTPUT ${web_icons}
        COMMAND ${KVELDAR_NODE} ${PROJECT_SOURCE_DIR}/cmake/web_icons.mjs
                ${PROJECT_SOURCE_DIR}/packaging/kveldar.svg ${web_dir} 192 512
        DEPENDS ${PROJECT_SOURCE_DIR}/packaging/kveldar.svg ${PROJECT_SOURCE_DIR}/cmake/web_icons.mjs
        VERBATIM)
    list(TRANSFORM page_files PREPEND ${web_dir}/)
    add_custom_command(
        OUTPUT ${web_dir}/service-worker.js
        COMMAND ${KVELDAR_NODE} ${PROJECT_SOURCE_DIR}/cmake/web_offline.mjs
                ${PROJECT_SOURCE_DIR}/src/platform/web/service-worker.js ${web_dir} ${PROJECT_VERSION}
        DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/service-worker.js
                ${PROJECT_SOURCE_DIR}/cmake/web_offline.mjs ${web_dir}/kveldar.js ${web_dir}/kveldar.wasm
                ${web_dir}/KVELDAR.DOC.html ${web_icons} ${page_files} ${web_dir}/icon.svg
                ${web_dir}/KVELDAR.DOC ${web_dir}/LICENSE.txt
        VERBATIM)
    add_custom_target(kveldar_web ALL DEPENDS ${web_dir}/kveldar.js ${web_dir}/kveldar.wasm
                                              ${web_dir}/KVELDAR.DOC.html ${web_dir}/service-worker.js)
endif()
