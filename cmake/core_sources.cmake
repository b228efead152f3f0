# The core's sources, listed once. The host library, KVELDAR.COM and the web build all
# compile exactly these; paths are relative to the top folder.
set(KVELDAR_CORE_SOURCES
    assets/font.cpp
    assets/closing_screen.cpp
    src/main/sequence.cpp
    src/main/failure_texts.cpp
    src/episode/episode.cpp
    src/episode/addon.cpp
    src/episode/rules.cpp
    src/wad/wad.cpp
    src/wad/doom.cpp
    src/display/screen.cpp
    src/display/picture.cpp
    src/display/title.cpp
)

# The buffered streams every backend shares, over the backend's raw files.
set(KVELDAR_STREAM_SOURCES
    src/platform/stream.cpp
)

# The decoder for keys from redirected input (kveldar-headless and the DOS program).
set(KVELDAR_KEY_SOURCES
    src/platform/keys.cpp
)

# What the host backends share in plain C++ (no SDL, POSIX, Windows or emscripten
# headers), so that every host target builds it: the emulated adapter, the key table and
# the window scaling.
# The adapter also needs the glyphs converted from the console font at build time.
set(KVELDAR_HOST_PLAIN_SOURCES
    src/platform/host/adapter.cpp
    src/platform/host/key_table.cpp
    src/platform/host/scale.cpp
)

# What every host window does the same way (the start size, the picture in 32-bit pixels
# scaled to 4:3, refresh pacing, the key queue, the hold after the run), in plain C++ over
# the window system's part (sdl/sdl.cpp, windows/window.cpp), with which each window
# program links it: it defines the port's key and video calls, so it stays out of the
# libraries the other programs and the tests link.
set(KVELDAR_HOST_WINDOW_SOURCES
    src/platform/host/window.cpp
)

# The report (what each map held and holds, and its pictures): core code like the first list,
# for the host programs and the page. KVELDAR.COM leaves it out, for its 64 KB.
set(KVELDAR_REPORT_SOURCES
    src/report/report.cpp
    src/report/read.cpp
    src/report/count.cpp
    src/report/write.cpp
    src/report/map_picture.cpp
)
