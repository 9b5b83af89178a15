// What the tests of the look share: the contrast of two colours, and letting queued work (a
// re-measured header, a re-polished control) run.
#pragma once

#include <QColor>
#include <QCoreApplication>

#include <algorithm>
#include <cmath>

// The contrast of two colours as the web's accessibility guidelines define it (1 to 21).
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline void settle()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}
