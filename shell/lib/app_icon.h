// The default window and notification-area icon, compiled in.
#pragma once

#include <array>
#include <cstdint>

namespace orvella {

inline constexpr int kIconSize = 32;
using IconPixels = std::array<std::uint8_t, kIconSize * kIconSize * 4>;  // RGBA, 4096 bytes

const IconPixels& default_icon_rgba();

}  // namespace orvella
