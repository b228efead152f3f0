// The screen and text console on the fake platform.
#include "display/screen.h"

#include "assets/font.h"
#include "support/fake_platform.h"
#include "support/screen_text.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace display;

namespace {

void fill_screen(uint8_t colour) {
    std::memset(fake::frame, colour, sizeof fake::frame);
}

} // namespace

TEST(PlotPixel, WritesInsideTheScreenAndDropsTheRest) {
    fill_screen(1);
    plot_pixel(0x1234, 319, 199);
    EXPECT_EQ(fake::pixel(319, 199), 0x34);
    plot_pixel(9, 0, 0);
    EXPECT_EQ(fake::pixel(0, 0), 9);

    uint8_t before[64000];
    std::memcpy(before, fake::frame, sizeof before);
    const int16_t outside[][2] = {{320, 0}, {-1, 0}, {0, 200}, {0, -1}, {-32768, 5}, {5, 32767}};
    for (const auto &at : outside) {
        plot_pixel(77, at[0], at[1]);
    }
    EXPECT_EQ(std::memcmp(before, fake::frame, sizeof before), 0);
}

TEST(PlotRow, SameAsPlotPixelOnEachPixel) {
    // Given a row of distinct colours, with colour 250 in it twice,
    uint8_t row[320];
    for (int i = 0; i < 320; ++i) {
        row[i] = static_cast<uint8_t>(i % 200 + 1);
    }
    row[2] = row[70] = 250;
    struct Place {
        int16_t count, x, y, see_through;
    };
    const Place places[] = {
        {64, 0, 0, -1},       {64, -3, 5, -1},    {64, 300, 199, -1},  {64, -64, 7, -1},
        {64, 320, 7, -1},     {64, 10, -1, -1},   {64, 10, 200, -1},   {0, 10, 10, -1},
        {320, 0, 100, 250},   {80, -5, 3, 250},   {80, 250, 3, 250},   {1, 319, 199, -1},
        {320, -32768, 4, -1}, {64, 32767, 4, -1}, {64, 4, -32768, -1},
    };
    for (const Place &p : places) {
        // when it is drawn as a row and pixel by pixel on equal screens,
        fill_screen(1);
        plot_row(row, p.count, p.x, p.y, p.see_through);
        uint8_t by_row[64000];
        std::memcpy(by_row, fake::frame, sizeof by_row);
        fill_screen(1);
        for (int i = 0; i < p.count; ++i) {
            if (row[i] != p.see_through) {
                plot_pixel(row[i], static_cast<int16_t>(p.x + i), p.y);
            }
        }
        // then the screens agree.
        EXPECT_EQ(std::memcmp(by_row, fake::frame, sizeof by_row), 0)
            << p.count << " at " << p.x << "," << p.y;
    }
}

TEST(DrawText, GlyphsAtTheScreenEdgesMatchThoseInside) {
    // The same text at the bottom right, where shadows and a cell leave the screen, and
    // one cell further up and left, where all of it shows.
    fill_screen(60);
    text_column = 77;
    text_row = 24;
    draw_text("W?Q");
    uint8_t edge[64000];
    std::memcpy(edge, fake::frame, sizeof edge);
    fill_screen(60);
    text_column = 76;
    text_row = 23;
    draw_text("W?Q");
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(edge[(192 + y) * 320 + 308 + x], fake::pixel(304 + x, 184 + y))
                << x << "," << y;
        }
    }
}

TEST(GlyphIndex, FindsExactCharactersOnly) {
    EXPECT_EQ(glyph_index('A'), 0);
    EXPECT_EQ(glyph_index('?'), 47);
    EXPECT_EQ(glyph_index('/'), 48); // a folder's separators, for the add-on's folder
    EXPECT_EQ(glyph_index('\\'), 49);
    EXPECT_EQ(glyph_index(0), 50);
    EXPECT_EQ(glyph_index('"'), 44);
    EXPECT_EQ(glyph_index('a'), -1);
    EXPECT_EQ(glyph_index('+'), -1);
    EXPECT_EQ(glyph_index(0x100 + 'B'), 1); // only the low byte counts
}

TEST(DrawText, InkRampAndShadow) {
    fill_screen(50);
    text_column = 2;
    text_row = 1;
    draw_text("I"); // ink in column 1 of rows 0..6
    for (int gy = 0; gy < 7; ++gy) {
        EXPECT_EQ(fake::pixel(9, 8 + gy), 194 + gy) << gy;
        EXPECT_EQ(fake::pixel(10, 9 + gy), 0) << gy; // shadow right and down
    }
    EXPECT_EQ(fake::pixel(8, 8), 50); // no ink: untouched
    EXPECT_EQ(fake::pixel(10, 8), 50);
    EXPECT_EQ(text_column, 3);
    EXPECT_EQ(text_row, 1);
}

TEST(DrawText, LaterInkCoversShadow) {
    fill_screen(50);
    draw_text("B");
    // Row 0 "##.." casts shadows on (1,1) and (2,1); row 1 "#.#." inks (2,1) over one.
    EXPECT_EQ(fake::pixel(1, 1), 0);
    EXPECT_EQ(fake::pixel(2, 1), 195);
    // Row 3 "##.." inks (1,3), where the shadow of row 2's (0,2) fell first.
    EXPECT_EQ(fake::pixel(1, 3), 197);
}

TEST(DrawText, LowerCaseDrawsAsUpperCase) {
    draw_text("Hello, doom?");
    uint8_t lower[64000];
    std::memcpy(lower, fake::frame, sizeof lower);
    std::memset(fake::frame, 0, sizeof fake::frame);
    text_column = text_row = 0;
    draw_text("HELLO, DOOM?");
    EXPECT_EQ(std::memcmp(lower, fake::frame, sizeof lower), 0);
    EXPECT_EQ(screen_text::row_text(fake::frame, 0), screen_text::as_drawn("HELLO, DOOM?"));
}

TEST(DrawText, ControlBytes) {
    struct Case {
        const char *text;
        int16_t column, row;
    };
    const Case cases[] = {
        {"", 5, 3},       {"AB\rC", 1, 3}, {"AB\nC", 1, 4},    {"A\bB", 6, 3},
        {"+%/_ ", 10, 3}, {"\a", 5, 3},    {"\x80\xff", 7, 3},
    };
    for (const Case &c : cases) {
        text_column = 5;
        text_row = 3;
        draw_text(c.text);
        EXPECT_EQ(text_column, c.column) << c.text;
        EXPECT_EQ(text_row, c.row) << c.text;
    }
    EXPECT_EQ(fake::console, "\a"); // the bell goes to the console, nothing is drawn
}

TEST(DrawText, CharactersWithoutGlyphDrawNothing) {
    fill_screen(50);
    draw_text("+%_*&@ ");
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(fake::frame[i], 50);
    }
}

TEST(DrawText, CarriageReturnOverdrawsBothVisible) {
    draw_text("I\r-");
    EXPECT_EQ(fake::pixel(1, 0), 194); // the I
    EXPECT_EQ(fake::pixel(0, 3), 197); // the dash over it
    EXPECT_EQ(fake::pixel(2, 3), 197);
}

TEST(DrawText, ByteDbPaintsTheCellBlack) {
    fill_screen(50);
    text_column = 3;
    draw_text("\xDB");
    for (int y = 0; y < 8; ++y) {
        for (int x = 12; x < 16; ++x) {
            EXPECT_EQ(fake::pixel(x, y), 0);
        }
    }
    EXPECT_EQ(fake::pixel(16, 0), 50);
    EXPECT_EQ(fake::pixel(11, 0), 50);
    EXPECT_EQ(text_column, 4);
}

TEST(DrawText, ClipsAtTheRightAndBottomEdges) {
    fill_screen(50);
    text_column = 79;
    text_row = 24;
    draw_text("H;");                       // H at column 79, ";" at column 80 leaves nothing
    EXPECT_EQ(fake::pixel(318, 192), 194); // H ink reaches x 318
    EXPECT_EQ(fake::pixel(319, 193), 0);   // its shadow x 319
    EXPECT_EQ(text_column, 81);

    fill_screen(50);
    text_column = 0;
    draw_text(";"); // its tail reaches row 7, y 199; the tail's shadow would be y 200
    EXPECT_EQ(fake::pixel(0, 199), 201);
    EXPECT_EQ(fake::pixel(2, 199), 0);  // the shadow of row 6 still shows
    EXPECT_EQ(fake::pixel(1, 199), 50); // the tail's own is lost
}

TEST(DrawText, BackspaceAtColumnZeroGoesNegative) {
    fill_screen(50);
    draw_text("\bW");
    EXPECT_EQ(text_column, 0);
    // W at column -1 covers x -4..-1: only its shadow at x 0 could show, from ink at x -1,
    // and column 3 of every glyph is blank.
    for (int i = 0; i < 64000; ++i) {
        ASSERT_EQ(fake::frame[i], 50);
    }
}

TEST(DrawText, CursorWrapsInSixteenBits) {
    text_column = 32767;
    draw_text("A");
    EXPECT_EQ(text_column, -32768);
}

namespace {

void type_line(const std::string &keys, char *line) {
    fake::keys = keys;
    fake::keys_read = 0;
    read_line(7, line);
}

} // namespace

TEST(ReadLine, PaintsTheFieldAndReturnsToItsStart) {
    fill_screen(50);
    text_column = 17;
    fake::keys = "\r";
    char line[100];
    read_line(7, line);
    for (int x = 68; x < 92; ++x) {
        EXPECT_EQ(fake::pixel(x, 0), 0) << x;
    }
    EXPECT_EQ(fake::pixel(92, 0), 50);
    EXPECT_EQ(fake::pixel(67, 0), 50);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(text_column, 0);
    EXPECT_EQ(text_row, 1);
}

TEST(ReadLine, SixCharactersEndTheLineWithoutEnter) {
    char line[100];
    text_column = 17;
    type_line("123456X", line);
    EXPECT_STREQ(line, "123456");
    EXPECT_EQ(fake::keys_read, 6u);
    EXPECT_EQ(text_column, 0);
    EXPECT_EQ(text_row, 1);
    EXPECT_EQ(screen_text::row_text(fake::frame, 0), "                 123456");
}

TEST(ReadLine, EditingKeys) {
    struct Case {
        const char *keys;
        const char *line;
    };
    const Case cases[] = {
        {"\b5\r", "5"},       // backspace first does nothing
        {"12\b3\r", "13"},    // drops the 2
        {"1\a2\r", "12"},     // Ctrl-G is dropped
        {" 5\r", " 5"},       // a space is kept
        {"\b\b\b\r", ""},     //
        {"12\b\b\b7\r", "7"}, //
    };
    for (const Case &c : cases) {
        char line[100];
        std::memset(line, 'Z', sizeof line);
        text_column = 0;
        type_line(c.keys, line);
        EXPECT_STREQ(line, c.line) << c.keys;
    }
    EXPECT_EQ(fake::console, ""); // no bell from a typed Ctrl-G
}

TEST(ReadLine, BackspaceErasesTheCellAndAnUpArrowDrawsH) {
    fill_screen(50);
    char line[100];
    type_line(std::string("12\b") + '\0' + "H\r", line);
    // "2" is erased from cell 1; the zero byte draws nothing and does not move the
    // cursor, so the H lands in cell 1.
    EXPECT_EQ(screen_text::row_text(fake::frame, 0), "1H");
    EXPECT_EQ(line[0], '1');
    EXPECT_EQ(line[1], '\0');
    EXPECT_EQ(line[2], 'H');
}

TEST(ReadLine, SpaceShowsAsABlackCell) {
    fill_screen(50);
    char line[100];
    type_line("A \r", line);
    EXPECT_EQ(fake::pixel(4, 0), 0);
    EXPECT_STREQ(line, "A ");
}

TEST(ReadNumber, TurnsTheLineIntoANumber) {
    struct Case {
        std::string keys;
        int16_t result;
    };
    const Case cases[] = {
        {"\r", -1},
        {"3\r", 3},
        {"06\r", 6},
        {"12\r", 12},
        {"-\r", 0},
        {"-1\r", -1},
        {"-5\r", -1},
        {"-12\r", -12},
        {"A\r", 17},
        {"1a\r", 59},
        {" 5\r", -155},
        {"5-\r", 47},
        {"7\r", 7},
        {"32767\r", 32767},
        {"40000\r", -25536},            // wraps in 16 bits
        {"999999", 16959},              // six characters end the entry without Enter
        {std::string("\0H5\r", 4), -1}, // an extended key ends the line for the number
    };
    for (const Case &c : cases) {
        fake::keys = c.keys;
        fake::keys_read = 0;
        text_column = text_row = 0;
        EXPECT_EQ(read_number(), c.result) << c.keys;
    }
}

TEST(DecimalText, EndsAtTheBuffersEndFromZeroToTheLargestValue) {
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {30164, "30164"}, {4294967295u, "4294967295"}};
    for (const auto &[value, text] : cases) {
        char buffer[11];
        const char *start = decimal_text(value, buffer);
        EXPECT_STREQ(start, text) << value;
        EXPECT_EQ(start + strlen(text), buffer + 10) << value;
    }
}

TEST(ShowClosingScreen, SwitchesToTextModeShowsTheImageAndWaitsForAKey) {
    fake::keys = "x";
    show_closing_screen();
    EXPECT_EQ(fake::mode, 3);
    EXPECT_EQ(std::memcmp(fake::text, assets::closing_screen_image, 4000), 0);
    EXPECT_EQ(fake::keys_read, 1u);
}

TEST(ClosingScreenImage, HasTheProgramNameAndABlinkingCell) {
    std::string text;
    bool blinks = false;
    for (int i = 0; i < 4000; i += 2) {
        text += static_cast<char>(assets::closing_screen_image[i]);
        blinks = blinks || (assets::closing_screen_image[i + 1] & 0x80);
    }
    EXPECT_NE(text.find("KVELDAR.BAK"), std::string::npos);
    EXPECT_NE(text.find("KVELDAR.DOC"), std::string::npos);
    EXPECT_NE(text.find("choose 0"), std::string::npos);
    EXPECT_TRUE(blinks);
}
