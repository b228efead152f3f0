// The host window's shared part on a fake window system: the order and the limit of the
// key queue, when the picture is shown while the core works, waits that sleep (to the
// blink's next turn at most), the blink drawn cell by cell as the whole picture would be,
// breaks, the hold after the run, the start size and the colours in the system's pixels.
#include "platform/backend.h"
#include "platform/host/adapter.h"
#include "platform/host/window.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>
#include <vector>

namespace system_part = host_window::system;

namespace {

// The fake window system: a clock the test moves, a canvas in memory, and a script of what
// each wait finds.
struct Fake {
    uint32_t now = 1000;
    int room_width = 0, room_height = 0;
    int opened_width = 0, opened_height = 0;
    int canvas_width = 960, canvas_height = 720;
    int pad = 3; // pixels past each row's end, which nothing may touch
    system_part::Format format = {16, 8, 0, 0};
    std::vector<uint32_t> pixels;
    // Each wait takes the next step; with none left, a wait fails.
    std::vector<std::function<system_part::Waited(int timeout)>> script;
    size_t step = 0;
    std::vector<int> timeouts;
    int whole_shows = 0, partial_shows = 0, toggles = 0, takes = 0;
    std::vector<scale::Rect> shown_rects;
    std::function<void()> on_take;
};
Fake fake;

constexpr uint32_t untouched = 0xDEADBEEF;

int pitch_pixels() {
    return fake.canvas_width + fake.pad;
}

uint32_t pixel(int x, int y) {
    return fake.pixels[static_cast<size_t>(y * pitch_pixels() + x)];
}

// A key-down of the PC key bytes given.
key_table::PcKey pc_key(std::initializer_list<uint8_t> bytes) {
    key_table::PcKey key = {key_table::Action::key, 0, {0, 0}};
    for (uint8_t b : bytes) {
        key.bytes[key.count++] = b;
    }
    return key;
}

// A wait step that does `what` and reports an event.
std::function<system_part::Waited(int)> event(std::function<void()> what) {
    return [what](int) {
        what();
        return system_part::Waited::event;
    };
}

// A wait step whose time runs out: the clock moves on by the timeout.
system_part::Waited time_out(int timeout) {
    fake.now += static_cast<uint32_t>(timeout);
    return system_part::Waited::timed_out;
}

} // namespace

namespace host_window::system {

bool start(int *room_width, int *room_height) {
    *room_width = fake.room_width;
    *room_height = fake.room_height;
    return true;
}

bool open(int width, int height) {
    fake.opened_width = width;
    fake.opened_height = height;
    return true;
}

const char *failure() {
    return "the queue is gone";
}

bool canvas(Canvas *out) {
    const size_t size = static_cast<size_t>(pitch_pixels() * fake.canvas_height);
    if (fake.pixels.size() != size) {
        fake.pixels.assign(size, untouched);
    }
    *out = Canvas{fake.pixels.data(), pitch_pixels() * 4, fake.canvas_width, fake.canvas_height,
                  fake.format};
    return true;
}

void show(const scale::Rect *changed, int count) {
    if (count == 0) {
        ++fake.whole_shows;
    } else {
        ++fake.partial_shows;
        fake.shown_rects.assign(changed, changed + count);
    }
}

void toggle_full_screen() {
    ++fake.toggles;
}

uint32_t ticks() {
    return fake.now;
}

Waited wait(int timeout_ms) {
    fake.timeouts.push_back(timeout_ms);
    if (fake.step == fake.script.size()) {
        return Waited::failed;
    }
    return fake.script[fake.step++](timeout_ms);
}

void take_events() {
    ++fake.takes;
    if (fake.on_take) {
        fake.on_take();
    }
}

} // namespace host_window::system

TEST(HostWindow, KeysComeOutInTheOrderPressedAndAnExtendedKeyWholeOrNotAtAll) {
    ASSERT_TRUE(platform::backend::start());
    fake.script = {
        event([] {
            host_window::key_down(pc_key({0, 72})); // the up arrow
            host_window::typed(0x2591);             // a typed light shade: 176 in code page 437
            host_window::typed(0x20AC);             // a character code page 437 lacks
            host_window::typed_text("bc");
        }),
        // Sixteen bytes at most: 15 here, so the up arrow after them does not fit whole.
        event([] {
            host_window::typed_text("abcdefghijklmno");
            host_window::key_down(pc_key({0, 72}));
            host_window::typed('p');
            host_window::typed('q');
            host_window::typed_text("rs");
            host_window::key_down(pc_key({13}));
        }),
        event([] { host_window::key_down(pc_key({13})); }),
    };
    std::vector<uint8_t> got;
    for (int i = 0; i < 5 + 16 + 1; ++i) {
        got.push_back(platform::read_key());
    }
    std::vector<uint8_t> expected = {0, 72, 176, 'b', 'c'};
    for (const char *c = "abcdefghijklmnop"; *c != 0; ++c) {
        expected.push_back(static_cast<uint8_t>(*c));
    }
    expected.push_back(13);
    EXPECT_EQ(got, expected);
    // One wait for each batch: none while keys were pending.
    EXPECT_EQ(fake.timeouts.size(), 3u);
}

TEST(HostWindow, ShowNowPresentsAtMostEvery50MsAcrossTheClockWrapping) {
    // The clock wraps 32 ms after the start.
    const uint32_t started = 0xFFFFFFE0u;
    fake.now = started;
    ASSERT_TRUE(platform::backend::start());
    EXPECT_EQ(fake.whole_shows, 1);
    const struct {
        uint32_t after; // ms after the start
        bool shown;
    } calls[] = {
        {1, false}, {49, false}, {50, true}, {60, false}, {99, false}, {100, true}, {149, false},
    };
    for (const auto &c : calls) {
        const int shows = fake.whole_shows, takes = fake.takes;
        fake.now = started + c.after;
        platform::show_now();
        EXPECT_EQ(fake.whole_shows - shows, c.shown ? 1 : 0) << c.after;
        // Events are taken in with the picture only: thousands of calls cost nothing.
        EXPECT_EQ(fake.takes - takes, c.shown ? 1 : 0) << c.after;
    }
}

TEST(HostWindow, AWaitSleepsUntilAnEventOrTheBlinksNextTurn) {
    ASSERT_TRUE(platform::backend::start());
    fake.script = {event([] {}), event([] { host_window::typed('1'); })};
    EXPECT_EQ(platform::read_key(), '1');
    EXPECT_EQ(fake.timeouts, (std::vector<int>{-1, -1}));

    uint8_t *text = platform::text_buffer();
    text[0] = 'A';
    text[1] = 0x87; // blinking
    fake.now = 1030;
    fake.timeouts.clear();
    fake.script = {time_out, event([] { host_window::typed('2'); })};
    fake.step = 0;
    EXPECT_EQ(platform::read_key(), '2');
    // 1030 is 30 ms into a phase of 250: 220 to its turn, then a whole phase.
    EXPECT_EQ(fake.timeouts, (std::vector<int>{220, 250}));
}

// A blink turn redraws only the runs of blinking cells, and leaves the window as a whole
// picture of the new phase would be, pixel for pixel.
TEST(HostWindow, TheBlinkRedrawsItsCellsAsTheWholePictureWouldBe) {
    fake.canvas_width = 1000; // black bars left and right
    fake.canvas_height = 700;
    fake.now = 1000; // the visible phase
    ASSERT_TRUE(platform::backend::start());
    uint8_t *text = platform::text_buffer();
    for (int cell = 0; cell < platform::text_columns * platform::text_rows; ++cell) {
        text[2 * cell] = static_cast<uint8_t>('A' + cell % 26);
        text[2 * cell + 1] = 0x1E; // yellow on blue
    }
    const int blinking[][2] = {{0, 0}, {0, 1}, {0, 2}, {3, 79}, {24, 40}, {24, 42}};
    for (const auto &b : blinking) {
        text[2 * (b[0] * platform::text_columns + b[1]) + 1] = 0x9E;
    }
    fake.script = {time_out, event([] { host_window::typed('x'); })};
    EXPECT_EQ(platform::read_key(), 'x');
    ASSERT_EQ(fake.partial_shows, 1);
    EXPECT_EQ(fake.shown_rects.size(), 4u); // cells 0-2 of row 0 are one run
    const std::vector<uint32_t> after_blink = fake.pixels;

    // The whole picture at the same moment, drawn afresh.
    fake.pixels.clear();
    host_window::exposed();
    ASSERT_EQ(fake.pixels.size(), after_blink.size());
    int differ = 0;
    for (size_t i = 0; i < after_blink.size(); ++i) {
        differ += after_blink[i] != fake.pixels[i];
    }
    EXPECT_EQ(differ, 0);
    for (int y = 0; y < fake.canvas_height; ++y) {
        EXPECT_EQ(pixel(fake.canvas_width, y), untouched) << y;
    }
}

TEST(HostWindow, ABreakEndsTheRunAtTheKeyWaitEvenWithKeysPending) {
    const std::function<void()> breaks[] = {
        [] { host_window::close(); },
        [] {
            host_window::key_down(key_table::PcKey{key_table::Action::break_run, 0, {0, 0}});
        },
    };
    for (const auto &asked : breaks) {
        EXPECT_EXIT(
            {
                ASSERT_TRUE(platform::backend::start());
                fake.script = {event([] { host_window::typed('1'); })};
                EXPECT_EQ(platform::read_key(), '1');
                // While the core works: a key typed ahead, then the break.
                fake.on_take = [asked] {
                    host_window::typed('2');
                    asked();
                };
                fake.now += 100;
                platform::show_now();
                platform::read_key();
                exit(0);
            },
            testing::ExitedWithCode(platform::backend::break_status), "");
    }
}

TEST(HostWindow, AFailedWaitStopsAsABreakAndSaysWhy) {
    EXPECT_EXIT(
        {
            ASSERT_TRUE(platform::backend::start());
            platform::read_key(); // the script is empty: the wait fails
            exit(0);
        },
        testing::ExitedWithCode(platform::backend::break_status),
        "^kveldar: waiting for a key in the window failed \\(the queue is gone\\); stopped as by "
        "a break.\n$");
}

TEST(HostWindow, AGraphicsScreenIsHeldUntilAKeyOrAClose) {
    ASSERT_TRUE(platform::backend::start());
    // A text screen is not held.
    platform::backend::end(0, "");
    EXPECT_TRUE(fake.timeouts.empty());

    platform::set_mode(platform::mode_graphics);
    // Held through an empty event and Alt+Enter until `ending`; a key typed ahead while the
    // core worked does not end the hold.
    const auto hold_until = [](std::function<void()> ending) {
        fake.on_take = [] { host_window::typed('z'); };
        fake.now += 100;
        platform::show_now();
        fake.script = {
            event([] {}),
            event([] {
                host_window::key_down(key_table::PcKey{key_table::Action::full_screen, 0, {0, 0}});
            }),
            event(ending),
            event([] { ADD_FAILURE() << "a wait after the hold ended"; }),
        };
        fake.step = 0;
        fake.timeouts.clear();
        const int toggles = fake.toggles, shows = fake.whole_shows;
        platform::backend::end(0, "");
        EXPECT_EQ(fake.timeouts, (std::vector<int>{-1, -1, -1}));
        EXPECT_EQ(fake.toggles - toggles, 1);
        EXPECT_EQ(fake.whole_shows - shows, 1);
    };
    hold_until([] { host_window::typed('y'); });

    // A wait that fails ends the hold rather than spin.
    fake.script.clear();
    fake.step = 0;
    fake.timeouts.clear();
    platform::backend::end(0, "");
    EXPECT_EQ(fake.timeouts.size(), 1u);

    hold_until([] { host_window::close(); });
}

TEST(HostWindow, TheWindowOpensAtTheLargestMultipleOf320x240ThatFits) {
    const struct {
        int room_width, room_height, width, height;
    } cases[] = {
        {0, 0, 960, 720}, // the system cannot say
        {1920, 1080, 960, 720}, {960, 720, 960, 720},  {959, 720, 640, 480},
        {1920, 719, 640, 480},  {639, 2000, 320, 240}, {100, 100, 320, 240},
    };
    for (const auto &c : cases) {
        fake.room_width = c.room_width;
        fake.room_height = c.room_height;
        ASSERT_TRUE(platform::backend::start());
        EXPECT_EQ(fake.opened_width, c.width) << c.room_width << "x" << c.room_height;
        EXPECT_EQ(fake.opened_height, c.height) << c.room_width << "x" << c.room_height;
    }
}

// The DAC's colours in the system's pixel order, with its alpha set, and black bars.
TEST(HostWindow, ColoursGoWhereTheSystemsFormatPutsThem) {
    const struct {
        system_part::Format format;
        uint32_t colour, black;
    } cases[] = {
        {{16, 8, 0, 0}, 0x00FF8200u, 0},                     // GDI's BGRX
        {{16, 8, 0, 0xFF000000u}, 0xFFFF8200u, 0xFF000000u}, // SDL's ARGB8888
        {{0, 8, 16, 0xFF000000u}, 0xFF0082FFu, 0xFF000000u}, // SDL's ABGR8888
    };
    platform::set_mode(platform::mode_graphics);
    memset(platform::frame_buffer(), 5, platform::frame_bytes);
    const uint8_t orange[3] = {63, 32, 0};
    platform::load_dac(5, 1, orange);
    fake.canvas_width = 1000; // 20 black pixels left and right
    for (const auto &c : cases) {
        fake.format = c.format;
        fake.pixels.clear();
        ASSERT_TRUE(platform::backend::start());
        EXPECT_EQ(pixel(500, 360), c.colour);
        EXPECT_EQ(pixel(19, 360), c.black);
        EXPECT_EQ(pixel(20, 360), c.colour);
        EXPECT_EQ(pixel(1000, 360), untouched);
    }
}
