// The closing text screen: 80x25 cells of a code page 437 character and an attribute byte
// (low nibble foreground, bits 4-6 background, bit 7 blink), drawn below as two pictures
// of 25 rows of 80: the characters as the screen shows them, and a letter for the colours
// of each cell. The 4000 bytes are made of them as the program compiles; a row of another
// length, a character code page 437 lacks or a letter with no colours stops the compile.
#include "assets/font.h"

namespace assets {

// Never defined: reached while the screen is made, it makes the compile fail.
void the_closing_screen_drawing_is_broken();

namespace {

constexpr int columns = 80;
constexpr int rows = 25;

// clang-format off
constexpr const char32_t *characters[rows] = {
    U"▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
    U"▒▒▒▒▒╔════════════════════════════════════════════════════════════════════╗▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒║       ██  ██  ██  ██  ██████  ██      ████      ██    ████         ║▒▒▒▒▒",
    U"▒▒▒▒▒║       ████    ██  ██  ██      ██      ██  ██  ██  ██  ██  ██       ║▒▒▒▒▒",
    U"▒▒▒▒▒║       ██      ██  ██  ████    ██      ██  ██  ██████  ████         ║▒▒▒▒▒",
    U"▒▒▒▒▒║       ████    ██  ██  ██      ██      ██  ██  ██  ██  ██  ██       ║▒▒▒▒▒",
    U"▒▒▒▒▒║       ██  ██    ██    ██████  ██████  ████    ██  ██  ██  ██       ║▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒║                 the episode-one object rearranger                  ║▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒╟────────────────────────────────────────────────────────────────────╢▒▒▒▒▒",
    U"▒▒▒▒▒║  Every map E1M1 to E1M9 your WAD has now holds the objects of the  ║▒▒▒▒▒",
    U"▒▒▒▒▒║  setting you chose (0: the original ones). Play them - if you dare.║▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒║  ► The original objects are kept safe in KVELDAR.BAK.              ║▒▒▒▒▒",
    U"▒▒▒▒▒║  ► To undo everything, run KVELDAR again and choose 0.             ║▒▒▒▒▒",
    U"▒▒▒▒▒║  ► Every run starts from the backup: settings never pile up.       ║▒▒▒▒▒",
    U"▒▒▒▒▒║  ► KVELDAR.DOC tells every setting, the backup and the keys.       ║▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒║                                                                    ║▒▒▒▒▒",
    U"▒▒▒▒▒╟────────────────────────────────────────────────────────────────────╢▒▒▒▒▒",
    U"▒▒▒▒▒║                ♦  Press any key to return to DOS  ♦                ║▒▒▒▒▒",
    U"▒▒▒▒▒╚════════════════════════════════════════════════════════════════════╝▒▒▒▒▒",
    U"▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
};

// The colours of each cell: foreground on background.
//   -  red on black: the stone wall
//   Y  yellow on blue: the frame, the banner's upper rows and the panel's empty cells
//   R  light red on blue: the banner's lower rows
//   C  light cyan on blue: the line under the banner
//   W  white on blue: the words
//   G  light green on blue: the list
//   *  yellow on red, blinking: the prompt
constexpr const char *colours[rows] = {
    "--------------------------------------------------------------------------------",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYRRRRYYYYRRYYRRYYRRYYYYYYRRYYYYYYRRYYRRYYRRYYRRYYRRYYRRYYYYYYYY-----",
    "-----YYYYYYYYRRYYRRYYYYRRYYYYRRRRRRYYRRRRRRYYRRRRYYYYRRYYRRYYRRYYRRYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYYY-----",
    "-----YYYWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYYY-----",
    "-----YYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYYYYYYYY-----",
    "-----YYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYY-----",
    "-----YYYGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYY************************************YYYYYYYYYYYYYYYYY-----",
    "-----YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY-----",
    "--------------------------------------------------------------------------------",
};
// clang-format on

constexpr uint8_t black = 0, blue = 1, red = 4, light_green = 10, light_cyan = 11, light_red = 12,
                  yellow = 14, white = 15;
constexpr uint8_t blink = 0x80;

constexpr uint8_t attribute(uint8_t foreground, uint8_t background) {
    return static_cast<uint8_t>(foreground | background << 4);
}

// Code page 437 as the screen shows it: the character of each byte, 32 a line. Byte FFh is
// a no-break space.
// clang-format off
constexpr char32_t code_page_437[256 + 1] =
    U"\0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    U" !\"#$%&'()*+,-./0123456789:;<=>?"
    U"@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    U"`abcdefghijklmnopqrstuvwxyz{|}~⌂"
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// clang-format on
static_assert(code_page_437[0xFF] == U'\u00A0', "one character for each of the 256 bytes");

constexpr uint8_t attribute_of(char letter) {
    switch (letter) {
    case '-':
        return attribute(red, black);
    case 'Y':
        return attribute(yellow, blue);
    case 'R':
        return attribute(light_red, blue);
    case 'C':
        return attribute(light_cyan, blue);
    case 'W':
        return attribute(white, blue);
    case 'G':
        return attribute(light_green, blue);
    case '*':
        return attribute(yellow, red) | blink;
    default:
        the_closing_screen_drawing_is_broken();
        return 0;
    }
}

constexpr uint8_t byte_of(char32_t character) {
    if (character >= 0x20 && character < 0x7F) {
        return static_cast<uint8_t>(character); // ASCII
    }
    for (int byte = 1; byte < 256; ++byte) {
        if (code_page_437[byte] == character) {
            return static_cast<uint8_t>(byte);
        }
    }
    the_closing_screen_drawing_is_broken();
    return 0;
}

struct Cells {
    uint8_t bytes[closing_screen_bytes];
};

constexpr Cells draw() {
    Cells cells{};
    for (int row = 0; row < rows; ++row) {
        // A run of one character is looked up once.
        char32_t last = 0;
        uint8_t last_byte = 0;
        for (int column = 0; column < columns; ++column) {
            const char32_t character = characters[row][column];
            if (character == 0 || colours[row][column] == 0) {
                the_closing_screen_drawing_is_broken(); // a row too short
            }
            if (character != last) {
                last = character;
                last_byte = byte_of(character);
            }
            cells.bytes[2 * (columns * row + column)] = last_byte;
            cells.bytes[2 * (columns * row + column) + 1] = attribute_of(colours[row][column]);
        }
        if (characters[row][columns] != 0 || colours[row][columns] != 0) {
            the_closing_screen_drawing_is_broken(); // a row too long
        }
    }
    return cells;
}

constexpr Cells closing_screen = draw();

} // namespace

const uint8_t *const closing_screen_image = closing_screen.bytes;

} // namespace assets
