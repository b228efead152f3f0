// The window scaling the window backends share: where the adapter's picture goes in a
// window (4:3, as a VGA monitor stretches it), and how its pixels reach the window's.
//
// The picture is first blown up by a whole factor on each axis, to the first multiple at
// least as large as its place in the window; one linear pass then brings that down to the
// window. Each source row and column so keeps the same size to a fraction of a pixel,
// with at most one blended pixel at each edge, where straight nearest-neighbour scaling to
// 4:3 would make rows 4, 4, 3, 4, 3 pixels high. Where the window is an exact multiple the
// pass changes nothing and every pixel stays sharp.
//
// For its user (host/window.cpp, which every window backend shares): keep the picture as
// 32-bit pixels with each colour channel in a byte of its own, in the window's own order
// (SDL's ARGB8888 or XRGB8888, a Windows DIB section's BGRX: the blend works on each byte
// alike). On each change of the window's size or the picture's, take picture_rect, plan
// the Scaler for it, clear the window and draw the whole source; when only some cells
// change (the text blink), draw just their box and update the rectangle draw returns. The
// maps (across, down) are there for a backend that would rather scale by itself.
//
// Plain C++ without SDL, Windows or emscripten headers, as the adapter is.
#pragma once

#include <stdint.h>

#include <vector>

namespace scale {

struct Rect {
    int x, y, width, height;
};

// Where a picture width pixels wide, whose 4:3 height is shown_height, goes in a window of
// window_width x window_height: centred, as large as fits at 4:3, and at a whole multiple
// of width x shown_height when that is at least four fifths of the size that fits.
Rect picture_rect(int window_width, int window_height, int width, int shown_height);

// How one axis of the source reaches the window.
struct Axis {
    int source_size = 0, shown_size = 0;
    // For each window pixel along the axis: the two source pixels it lies between and the
    // weight of the second, 0..255 of 256.
    std::vector<uint16_t> first, second, weight;

    // Makes the maps for source_size pixels shown as shown_size (each at least 1).
    // Nothing is done when they are the same as last time.
    void plan(int from_size, int to_size);

    // The window pixels [*from, *to) that show anything of source pixels [s0, s1).
    void reach(int s0, int s1, int *from, int *to) const;
};

class Scaler {
public:
    // Plans for a source of source_width x source_height pixels shown in the window
    // rectangle picture (from picture_rect).
    void plan(int source_width, int source_height, Rect picture);

    // Scales the source box [x0, x1) x [y0, y1) of source (source_width pixels a row, as
    // planned) into its place in the window, whose pixel (x, y) is the 32-bit pixel at
    // window + y * pitch_bytes + 4 * x. Returns the window rectangle written: every pixel
    // that shows anything of the box, and no other.
    Rect draw(const uint32_t *source, int x0, int y0, int x1, int y1, void *window,
              int pitch_bytes) const;

    const Axis &across() const {
        return across_;
    }
    const Axis &down() const {
        return down_;
    }
    const Rect &picture() const {
        return picture_;
    }

private:
    Axis across_, down_;
    Rect picture_ = {0, 0, 0, 0};
};

} // namespace scale
