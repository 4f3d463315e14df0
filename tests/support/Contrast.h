#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace glucalog::test {

// The contrast ratio of two sRGB colours as accessibility guidelines define it:
// (L1 + 0.05) / (L2 + 0.05) of their relative luminances, the lighter first.
inline double relativeLuminance(std::uint32_t rgb)
{
    const auto channel = [](std::uint32_t c) {
        const double v = double(c & 0xFF) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb >> 16) + 0.7152 * channel(rgb >> 8) + 0.0722 * channel(rgb);
}

inline double contrastRatio(std::uint32_t a, std::uint32_t b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The hue in degrees; -1 for a grey, which has none.
inline double hueOf(std::uint32_t rgb)
{
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    if (max == min)
        return -1;
    const double d = max - min;
    const double h = max == r ? std::fmod((g - b) / d + 6, 6.0) : max == g ? (b - r) / d + 2 : (r - g) / d + 4;
    return 60 * h;
}

} // namespace glucalog::test
