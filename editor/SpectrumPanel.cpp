/*
 * Paints the spectrum panel. Each paint copies the worker's latest snapshot under its lock, or
 * uses the frozen copy while holding. It then draws the frequency grid, the dB labels, and the dry
 * and then processed curves. A left press freezes the current snapshot and records the press time
 * and position. Release goes through releaseAt, which ends the hold and flips between dB and
 * linear scale on a short, nearly still click. layoutFor and dbLabelRows are static and depend
 * only on their arguments.
 */
#include "editor/SpectrumPanel.h"

#include "editor/PlotRoutines.h"
#include "editor/VorlaColours.h"

bool copyLatestSpectrum (AnalyzerWorker& worker, SpectrumSnapshot& out)
{
    // The whole copy happens under the worker's spectrumLock; the vectors are assigned element by
    // element.
    const juce::ScopedLock lock (worker.spectrumLock);

    if (! worker.hasData)
        return false;

    out.fftSize = worker.latestSnapshot.fftSize;
    out.sampleRate = worker.latestSnapshot.sampleRate;
    out.dry = worker.latestSnapshot.dry;
    out.processed = worker.latestSnapshot.processed;
    out.peak = worker.latestSnapshot.peak;
    return true;
}

SpectrumPanel::SpectrumPanel (VorlaZoralClipperProcessor&, AnalyzerWorker* workerToShow) : worker (workerToShow)
{
    setTooltip ("Click hold to freeze; click to flip between dB and linear scale.");
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SpectrumPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isLeftButtonDown())
        return;

    // With no worker the hold keeps the previous holdSnapshot; an empty one has fftSize 0, so
    // paint draws only the frame.
    if (worker != nullptr)
        copyLatestSpectrum (*worker, holdSnapshot);

    holding = true;
    pressTimeMs = juce::Time::getMillisecondCounter();
    pressPosition = e.position;
    repaint();
}

void SpectrumPanel::mouseUp (const juce::MouseEvent& e)
{
    releaseAt (e.position, juce::Time::getMillisecondCounter());
}

void SpectrumPanel::releaseAt (juce::Point<float> position, uint32_t nowMs)
{
    const bool wasHolding = holding;
    holding = false;

    if (wasHolding)
    {
        // Unsigned subtraction stays right across wraparound of the millisecond counter.
        const uint32_t elapsed = nowMs - pressTimeMs;
        const auto offset = position - pressPosition;

        // 16 is 4 px squared; a press held 300 ms only ends the hold.
        if (elapsed <= 250 && offset.x * offset.x + offset.y * offset.y <= 16.0f)
            dBScale = ! dBScale;
    }

    repaint();
}

// Example: a 200 x 100 plot gives inner 188 x 88, curve 172 x 71 and grid 172 x 88.
SpectrumPanel::Layout SpectrumPanel::layoutFor (juce::Rectangle<float> plot)
{
    Layout layout;
    layout.inner = plot.reduced (6.0f);
    auto rest = layout.inner;
    layout.labelColumn = rest.removeFromLeft (16.0f);
    rest.removeFromBottom (17.0f);
    layout.curve = rest;
    layout.grid = { layout.curve.getX(), layout.curve.getY(), layout.curve.getWidth(),
                    layout.inner.getBottom() - layout.curve.getY() };
    return layout;
}

std::vector<std::pair<int, int>> SpectrumPanel::dbLabelRows (juce::Rectangle<float> curve, float labelColumnWidth, bool dB)
{
    std::vector<std::pair<int, int>> rows;

    if (labelColumnWidth < 6.0f || curve.getHeight() < 10.0f)
        return rows;

    const int top = juce::roundToInt (curve.getY());
    const int bottom = juce::roundToInt (curve.getY() + curve.getHeight());
    int lastY = 0;

    for (int level : { 0, -12, -24, -36, -48, -60, -72 })
    {
        // The dB scale maps 0..-72 linearly from top to bottom. The linear scale uses amplitude
        // 10^(level / 20), so -12 dB sits about 75 % down.
        const float offset = dB ? (1.0f - juce::jlimit (0.0f, 1.0f, (float) level / 72.0f + 1.0f)) * curve.getHeight()
                                : (1.0f - std::pow (10.0f, (float) level / 20.0f)) * curve.getHeight();
        const int y = juce::roundToInt (curve.getY() + offset);

        // Rows within 5 px of either edge, or within 14 px of the last kept row, are dropped.
        // Example: a 71 px dB curve gives offsets 0, 12, 24, 36, 47, 59, 71 and keeps only -12,
        // -36 and -60.
        if (y > top + 5 && y < bottom - 5 && (rows.empty() || y - lastY > 14))
        {
            rows.emplace_back (level, y);
            lastY = y;
        }
    }

    return rows;
}

void SpectrumPanel::paint (juce::Graphics& g)
{
    juce::Rectangle<float> titleArea;
    const auto plot = vorla::drawPanelFrame (g, titleArea, getLocalBounds().toFloat(), 0.0f);

    vorla::drawPanelTitle (g,
                           { { juce::String::fromUTF8 ("Spectrum \xe2\x80\x94 "), vorla::colours::secondaryText },
                             { "Dry", vorla::colours::dry },
                             { " / ", vorla::colours::secondaryText },
                             { "Processed", vorla::colours::processed } },
                           titleArea);

    // When not holding and no live copy is available, only the frame and title are drawn.
    if (! holding && (worker == nullptr || ! copyLatestSpectrum (*worker, liveSnapshot)))
        return;

    const auto& source = holding ? holdSnapshot : liveSnapshot;

    if (source.fftSize <= 0)
        return;

    const auto layout = layoutFor (plot);
    // A non-positive rate in the snapshot falls back to 48000.
    const double rate = source.sampleRate > 0.0 ? source.sampleRate : 48000.0;
    const auto& table = vorla::frequencyAxisTable (rate);
    vorla::drawFrequencyGrid (g, layout.grid, layout.grid.toNearestInt(), table, 8);

    g.setFont (juce::Font (10.5f));

    // The column is narrower than a label: the text may reach left into the
    // plot's margin and is squeezed a little where it still does not fit.
    const int labelLeft = juce::roundToInt (plot.getX()) + 1;
    const int labelRight = juce::roundToInt (layout.inner.getX() + layout.labelColumn.getWidth());

    for (const auto& [level, y] : dbLabelRows (layout.curve, layout.labelColumn.getWidth(), dBScale))
    {
        g.setColour (vorla::colours::secondaryText.withAlpha (level == 0 ? 0.9f : 0.76f));
        g.drawFittedText (juce::String (level) + " dB", { labelLeft, y - 6, std::max (1, labelRight - labelLeft), 12 },
                          juce::Justification::centredRight, 1, 0.6f);
    }

    const auto background = vorla::colours::window;
    // Dry is drawn first, so the processed curve lies on top.
    vorla::drawSpectrumCurve (g, source.dry, source.fftSize, background.interpolatedWith (vorla::colours::dry, 0.9f),
                              dBScale, layout.curve, rate, 1.9f);
    vorla::drawSpectrumCurve (g, source.processed, source.fftSize,
                              background.interpolatedWith (vorla::colours::processed, 0.92f), dBScale, layout.curve, rate, 1.9f);

    if (holding)
    {
        const auto& curve = layout.curve;
        // The HOLD label sits inside the curve with a 6 px inset, at most 16 px tall.
        const int width = curve.getWidth() - 12.0f > 0.0f ? juce::roundToInt (curve.getWidth() - 12.0f) : 0;
        const int height = curve.getHeight() < 16.0f ? std::max (0, juce::roundToInt (curve.getHeight())) : 16;
        g.setColour (vorla::colours::secondaryText.withAlpha (0.85f));
        g.drawText ("HOLD", juce::Rectangle<int> (juce::roundToInt (curve.getX() + 6.0f), juce::roundToInt (curve.getY()), width, height),
                    juce::Justification::topRight);
    }
}
