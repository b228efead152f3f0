// The screen: the program's pictures on the page's canvas.
//
// The program hands over RGBA pictures: 320x200, or 720x400 text in both blink phases. As
// in the window, the picture is blown up sharp into the canvas, on each axis by the first
// whole factor that reaches its 4:3 box on the page, and the browser's one smooth pass
// brings the canvas down to the box: every row and column keeps the same size, and where
// the box is an exact multiple nothing is smoothed at all. The rule is the window's
// (host/scale.h), done here by the browser: its own smooth pass is the linear one, on the
// GPU, and the box follows the page's layout even between runs, when no program is there
// to ask; the page fills its box at 4:3 rather than snapping to a whole multiple.

const paintEveryMs = 50; // how often the screen is shown while the program works
const blinkPhaseMs = 250; // as the window: about two blinks a second

export const canvas = document.getElementById('screen');

const screen = {
    width: 0,
    height: 0,
    shownHeight: 0, // 4:3 height for the width: 240 for 320, 540 for 720
    phases: [null, null], // ImageData: hidden, visible
    blinking: false,
    source: document.createElement('canvas'),
    shownPhase: -1,
    blinkTimer: 0,
    lastPaint: 0,
};

function blinkVisible() {
    return Math.floor(performance.now() / blinkPhaseMs) % 2 === 0;
}

export function show(hidden, visible, width, height, shownHeight, blinking) {
    if (screen.width !== width || screen.height !== height) {
        screen.width = width;
        screen.height = height;
        screen.source.width = width;
        screen.source.height = height;
        screen.phases = [new ImageData(width, height), new ImageData(width, height)];
    }
    screen.shownHeight = shownHeight;
    screen.phases[0].data.set(hidden);
    screen.phases[1].data.set(visible);
    screen.blinking = blinking;
    layout();
}

// The canvas's size on the page in device pixels, as the browser laid it out (the style
// alone gives its 4:3 box, so the page never moves when a picture comes).
const device = { width: 0, height: 0 };

// Sizes the canvas's pixels for its box and draws the picture into them.
function layout() {
    if (screen.width === 0 || device.width === 0) {
        return;
    }
    const across = Math.max(1, Math.ceil(device.width / screen.width));
    const down = Math.max(1, Math.ceil(device.height / screen.height));
    if (canvas.width !== screen.width * across || canvas.height !== screen.height * down) {
        canvas.width = screen.width * across;
        canvas.height = screen.height * down;
    }
    screen.shownPhase = -1;
    draw();
}

function draw() {
    const phase = !screen.blinking || blinkVisible() ? 1 : 0;
    if (phase !== screen.shownPhase) {
        screen.source.getContext('2d').putImageData(screen.phases[phase], 0, 0);
        const context = canvas.getContext('2d');
        context.imageSmoothingEnabled = false;
        context.drawImage(screen.source, 0, 0, canvas.width, canvas.height);
        screen.shownPhase = phase;
    }
    clearTimeout(screen.blinkTimer);
    if (screen.blinking) {
        const untilTurn = blinkPhaseMs - (performance.now() % blinkPhaseMs);
        screen.blinkTimer = setTimeout(draw, untilTurn + 1);
    }
}

const resized = new ResizeObserver((entries) => {
    const entry = entries[entries.length - 1];
    const exact = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const ratio = window.devicePixelRatio || 1;
    device.width = exact ? exact.inlineSize : Math.round(entry.contentRect.width * ratio);
    device.height = exact ? exact.blockSize : Math.round(entry.contentRect.height * ratio);
    layout();
});
try {
    resized.observe(canvas, { box: 'device-pixel-content-box' });
} catch (e) {
    resized.observe(canvas); // a browser that counts no device pixels
}

export function paintDue() {
    return performance.now() - screen.lastPaint >= paintEveryMs;
}

// Resolves once the browser has had the chance to paint; in a hidden tab, where no
// frames come, soon anyway.
export function paint() {
    screen.lastPaint = performance.now();
    return new Promise((resolve) => {
        const timer = setTimeout(resolve, 100);
        requestAnimationFrame(() =>
            setTimeout(() => {
                clearTimeout(timer);
                resolve();
            }, 0),
        );
    });
}

// A new run's paint period starts with it.
export function resetPaintClock() {
    screen.lastPaint = performance.now();
}
