#pragma once

#include <JuceHeader.h>

#include <cmath>

namespace vorla::test
{
// How far the text drawn in `area` of `image` leans to the right: the slope of
// the straight line through the middle of the ink of each pixel row, in pixels
// to the right per pixel up. A slanted face gives about 0.2, an upright one
// about 0 (letters of any shape: what counts is the difference between two
// renderings of the same text). Ink is whatever differs from the area's
// top-left pixel.
inline double textSlant (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    if (area.isEmpty())
        return 0.0;

    const auto background = image.getPixelAt (area.getX(), area.getY());
    const auto inkOf = [&background] (juce::Colour c)
    {
        return (double) std::abs ((int) c.getRed() - (int) background.getRed())
             + (double) std::abs ((int) c.getGreen() - (int) background.getGreen())
             + (double) std::abs ((int) c.getBlue() - (int) background.getBlue());
    };

    // Weighted least squares of each row's ink centre against its y.
    double sumW = 0.0, sumY = 0.0, sumX = 0.0, sumYY = 0.0, sumXY = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        double rowInk = 0.0, rowMoment = 0.0;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto ink = inkOf (image.getPixelAt (x, y));
            rowInk += ink;
            rowMoment += ink * x;
        }

        if (rowInk <= 0.0)
            continue;

        const auto centre = rowMoment / rowInk;
        sumW += rowInk;
        sumY += rowInk * y;
        sumX += rowInk * centre;
        sumYY += rowInk * y * y;
        sumXY += rowInk * y * centre;
    }

    const auto spread = sumW * sumYY - sumY * sumY;

    if (sumW <= 0.0 || spread <= 0.0)
        return 0.0;

    // y grows downwards: a right lean makes the centre move left as y grows.
    return -(sumW * sumXY - sumY * sumX) / spread;
}
} // namespace vorla::test
