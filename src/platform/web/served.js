// Browsers load no program (and no module) into a page opened as a file: this classic
// script, which they do run, says what to do instead.
'use strict';
if (location.protocol === 'file:') {
    document.getElementById('status').textContent =
        'Browsers load no program into a page opened as a file: serve this folder ' +
        '(python3 -m http.server in it) and open http://localhost:8000/.';
    document.getElementById('wad-input').disabled = true;
    document.getElementById('backup-input').disabled = true;
}
