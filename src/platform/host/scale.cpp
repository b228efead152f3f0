// The window scaling: whole factors, then one linear pass to 4:3 (see scale.h).
#include "platform/host/scale.h"

#include <algorithm>
#include <stddef.h>

namespace scale {

namespace {

// a and b mixed, b with weight w of 256, each byte on its own.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {
    // A weight of 0 gives a exactly, and equal pixels need no arithmetic, so whole-multiple
    // windows keep sharp pixels.
    if (w == 0 || a == b) {
        return a;
    }
    // Red and blue share one multiply: each channel times at most 256 stays below 65536, so the
    // two products never overlap. For example, a=0, b=255, w=128 gives (255*128)>>8 = 127.
    const uint32_t rb = ((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w) >> 8;
    // Alpha and green are shifted down first, so their products land back in place at the
    // 0xFF00FF00 mask without a shift.
    const uint32_t ag = ((a >> 8) & 0x00FF00FF) * (256 - w) + ((b >> 8) & 0x00FF00FF) * w;
    return (rb & 0x00FF00FF) | (ag & 0xFF00FF00);
}

} // namespace

// The factor is the smaller ratio, so the picture fits both ways.
Rect picture_rect(int window_width, int window_height, int width, int shown_height) {
    double factor = static_cast<double>(window_width) / width;
    if (static_cast<double>(window_height) / shown_height < factor) {
        factor = static_cast<double>(window_height) / shown_height;
    }
    const int whole = static_cast<int>(factor);
    // For example, a 1000x750 window and a 320x240 picture give factor 3.125; whole 3 is 0.96 of
    // it, so the rect is 960x720 at (20, 15).
    if (whole >= 1 && whole / factor >= 0.8) {
        factor = whole;
    }
    Rect rect;
    rect.width = static_cast<int>(width * factor);
    rect.height = static_cast<int>(shown_height * factor);
    rect.x = (window_width - rect.width) / 2;
    rect.y = (window_height - rect.height) / 2;
    return rect;
}

void Axis::plan(int from_size, int to_size) {
    if (from_size == source_size && to_size == shown_size) {
        return;
    }
    source_size = from_size;
    shown_size = to_size;
    // The factor is the whole factor rounded up. For 200 rows shown as 240, factor is 2 and blown
    // is 400.
    const int factor = (to_size + from_size - 1) / from_size;
    const int64_t blown = static_cast<int64_t>(from_size) * factor;
    first.resize(static_cast<size_t>(to_size));
    second.resize(static_cast<size_t>(to_size));
    weight.resize(static_cast<size_t>(to_size));
    for (int i = 0; i < to_size; ++i) {
        // The centre of window pixel i in the blown-up picture, in 1/256 pixels, measured
        // from the centre of its first pixel.
        const int64_t at = std::max<int64_t>(0, (2 * i + 1) * blown * 256 / (2 * to_size) - 128);
        // For that example, window pixel 0 gives at = 102400/480 - 128 = 85, so texel 0 and both
        // source rows are 0.
        const int64_t texel = std::min<int64_t>(at / 256, blown - 1);
        first[static_cast<size_t>(i)] = static_cast<uint16_t>(texel / factor);
        second[static_cast<size_t>(i)] =
            static_cast<uint16_t>(std::min<int64_t>(texel + 1, blown - 1) / factor);
        weight[static_cast<size_t>(i)] = static_cast<uint16_t>(at % 256);
    }
}

void Axis::reach(int s0, int s1, int *from, int *to) const {
    int i = 0;
    for (; i < shown_size; ++i) {
        // The last source pixel window pixel i shows: the second only with a weight.
        const size_t at = static_cast<size_t>(i);
        // The maps never decrease along the axis, so the first pixel reaching s0 starts the run.
        if ((weight[at] != 0 ? second[at] : first[at]) >= s0) {
            break;
        }
    }
    *from = i;
    // The run continues while a window pixel still starts inside the box.
    while (i < shown_size && first[static_cast<size_t>(i)] < s1) {
        ++i;
    }
    *to = i;
}

// Axis::plan skips the rebuild when a size is unchanged, so replanning each frame costs little.
void Scaler::plan(int source_width, int source_height, Rect picture) {
    across_.plan(source_width, picture.width);
    down_.plan(source_height, picture.height);
    picture_ = picture;
}

Rect Scaler::draw(const uint32_t *source, int x0, int y0, int x1, int y1, void *window,
                  int pitch_bytes) const {
    const int source_width = across_.source_size;
    int left, right, top, bottom;
    across_.reach(x0, x1, &left, &right);
    down_.reach(y0, y1, &top, &bottom);
    for (int y = top; y < bottom; ++y) {
        const uint32_t *upper = source + down_.first[static_cast<size_t>(y)] * source_width;
        const uint32_t *lower = source + down_.second[static_cast<size_t>(y)] * source_width;
        const uint32_t w = down_.weight[static_cast<size_t>(y)];
        uint32_t *row =
            reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(window) +
                                         static_cast<ptrdiff_t>(picture_.y + y) * pitch_bytes) +
            picture_.x;
        for (int x = left; x < right; ++x) {
            const size_t i = static_cast<size_t>(x);
            const uint32_t a = across_.first[i], b = across_.second[i], wa = across_.weight[i];
            const uint32_t top_pixel = mix(upper[a], upper[b], wa);
            // With no vertical weight, the lower row is never read.
            row[x] = w == 0 ? top_pixel : mix(top_pixel, mix(lower[a], lower[b], wa), w);
        }
    }
    // The returned rectangle is in window coordinates, offset by the picture's place.
    return Rect{picture_.x + left, picture_.y + top, right - left, bottom - top};
}

} // namespace scale
