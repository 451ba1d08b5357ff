#include "app_icon.h"

namespace orvella {

namespace {

// A blue disc with a white ring, drawn at compile time so no image file ships beside the binary.
constexpr IconPixels draw_icon() {
    IconPixels px{};
    for (int y = 0; y < kIconSize; ++y) {
        for (int x = 0; x < kIconSize; ++x) {
            const int dx2 = 2 * x + 1 - kIconSize;
            const int dy2 = 2 * y + 1 - kIconSize;
            const int d = dx2 * dx2 + dy2 * dy2;  // squared distance in half pixels
            std::uint8_t r = 0, g = 0, b = 0, a = 0;
            if (d <= 30 * 30) {
                r = 0x3b, g = 0x82, b = 0xf6, a = 0xff;
                if (d >= 14 * 14 && d <= 22 * 22) r = g = b = 0xff;
            }
            const int i = (y * kIconSize + x) * 4;
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = a;
        }
    }
    return px;
}

constexpr IconPixels kIcon = draw_icon();

}  // namespace

const IconPixels& default_icon_rgba() { return kIcon; }

}  // namespace orvella
