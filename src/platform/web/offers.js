// What the page tells the user below the screen: the status line, the program's console
// lines, and the files offered for download.

const $ = (id) => document.getElementById(id);

export function say(text) {
    $('status').textContent = text;
}

export function writeConsole(text) {
    // As a DOS console: the last lines stay, older ones scroll away.
    const consoleLines = $('console');
    const lines = (consoleLines.textContent + text).split('\n');
    consoleLines.textContent = lines.slice(-6).join('\n');
    consoleLines.hidden = consoleLines.textContent.trim() === '';
}

export function clearConsole() {
    $('console').textContent = '';
    $('console').hidden = true;
}

export function clearOffers() {
    for (const link of $('offers').querySelectorAll('a')) {
        URL.revokeObjectURL(link.href);
    }
    $('offers').replaceChildren();
}

export function offer(id, bytes, name, label) {
    const old = $(id);
    if (old) {
        URL.revokeObjectURL(old.href);
        old.remove();
    }
    const link = document.createElement('a');
    link.id = id;
    link.className = 'offer';
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    link.textContent = label;
    $('offers').append(link);
}

