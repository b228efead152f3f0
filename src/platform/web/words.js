// The screen's words as text in the page: what the program writes on its screen (the
// welcome, the menu, the prompt with what was typed, the progress, the closing lines, a
// refusal) also goes, line by line, into a log below it that screen readers read as it
// arrives and a player can select and copy. The canvas stays the program's screen.
//
// The program says what it draws before it draws it (web.cpp's page_text, from the core's
// draw_text): bytes from a text cell of the 80x25 grid on, which this keeps in a grid of
// its own by draw_text's rules. The closing text screen comes as its cells.

// The font has no "+" and no "%": the program writes '"' for a plus and '?' for a percent
// sign, and the screen shows those.
const shownAs = { '"': '+', '?': '%' };

const columns = 80;
const rows = 25;
const eraseCell = 219;

const log = document.getElementById('screen-words');

let grid = []; // rows of characters
let lines = []; // the log's element for each row that has held words, or undefined
let part = null; // the log's part for the screen on show

function newScreen() {
    grid = Array.from({ length: rows }, () => Array(columns).fill(' '));
    lines = [];
    part = document.createElement('div');
    part.className = 'screen-part';
    log.append(part);
}

// A new run: its screen starts empty.
export function clearWords() {
    log.replaceChildren();
    newScreen();
}

// Puts the rows that changed into the log, in their order on the screen.
function showRows(changed) {
    for (const row of changed) {
        const text = grid[row].join('').trimEnd();
        if (!lines[row]) {
            if (text === '') {
                continue;
            }
            lines[row] = document.createElement('p');
            const after = lines.findIndex((line, r) => r > row && line);
            part.insertBefore(lines[row], after >= 0 ? lines[after] : null);
        }
        if (lines[row].textContent !== text) {
            lines[row].textContent = text;
        }
    }
}

// The program draws bytes from (column, row) on, as draw_text does: a character fills its
// cell, 219 erases it, "\b" goes a cell back, "\r" to the row's start, "\n" to the next row.
export function drawText(bytes, column, row) {
    if (!part) {
        newScreen();
    }
    const changed = new Set();
    for (const b of bytes) {
        if (b === 10) {
            column = 0;
            row += 1;
        } else if (b === 13) {
            column = 0;
        } else if (b === 8) {
            column -= 1;
        } else if (b !== 7) {
            if (row >= 0 && row < rows && column >= 0 && column < columns) {
                const c = b === eraseCell || b < 32 || b > 126 ? ' ' : String.fromCharCode(b);
                grid[row][column] = shownAs[c] || c;
                changed.add(row);
            }
            column += 1;
        }
    }
    showRows([...changed].sort((a, b) => a - b));
}

// The few code page 437 signs the closing screen writes with; its lines and blocks are
// pictures, not words.
const signs = { 0x04: '\u2666', 0x10: '\u25ba', 0x11: '\u25c4' };

// The text screen, 80x25 cells of a character and an attribute byte, on show: its words
// follow what came before in the log.
export function showTextScreen(cells) {
    const text = [];
    for (let row = 0; row < rows; ++row) {
        let line = '';
        for (let column = 0; column < columns; ++column) {
            const c = cells[2 * (row * columns + column)];
            line += c >= 32 && c <= 126 ? String.fromCharCode(c) : signs[c] || ' ';
        }
        text.push(line);
    }
    if (part && part.dataset.textScreen === text.join('\n')) {
        return; // shown again, as at each key wait
    }
    newScreen();
    part.dataset.textScreen = text.join('\n');
    grid = text.map((line) => [...line.trim()]);
    showRows(grid.map((_, row) => row));
}
