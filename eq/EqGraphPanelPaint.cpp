#include "eq/EqGraphPanel.h"

#include "editor/AnalyzerWorker.h"
#include "editor/PlotRoutines.h"
#include "editor/ScopeTrace.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqGraphPanelSupport.h"

#include <cmath>

using namespace vorla::eqgraph;

namespace
{
const juce::Colour panelColour (0xff2c2c2e);
const juce::Colour lineColour (0xff38383a);
const juce::Colour greyText (0xff98989d);
const juce::Colour accentBlue (0xff3b6fa0);
const juce::Colour accentPurple (0xff9b6ec6);

constexpr float bandHues[8] = { 0.92f, 0.62f, 0.52f, 0.76f, 0.42f, 0.56f, 0.82f, 0.97f };

juce::Colour bandColour (int band)
{
    return juce::Colour (bandHues[band & 7], 0.58f, 0.93f, (juce::uint8) 255);
}

juce::Colour dryColour() { return panelColour.interpolatedWith (juce::Colour (0xff4fae6e), 0.55f); }
juce::Colour processedColour() { return panelColour.interpolatedWith (juce::Colour (0xffd05a52), 0.55f); }

// The curve of one band (or the total) as a path through the column points.
// Inside a level stretch (a band far from its frequency, or far below the
// plot) a point between two of the same height is left out: the path draws
// the same lines with far fewer points to rasterise.
void buildCurvePath (juce::Path& path, const vorla::EqPlotGeometry& geometry, const std::vector<float>& columnX,
                     const std::vector<float>& levelsDb)
{
    path.clear();
    const auto n = columnX.size();

    if (n == 0)
        return;

    path.preallocateSpace ((int) n * 3 + 8);
    auto drawnY = geometry.yOfDb (levelsDb[0]);
    path.startNewSubPath (columnX[0], drawnY);

    for (size_t i = 1; i < n; ++i)
    {
        const auto y = geometry.yOfDb (levelsDb[i]);

        // Left out only while this point and the next stay within 0.01 px of
        // the last one drawn.
        if (i + 1 < n && std::abs (y - drawnY) < 0.01f && std::abs (geometry.yOfDb (levelsDb[i + 1]) - drawnY) < 0.01f)
            continue;

        path.lineTo (columnX[i], y);
        drawnY = y;
    }
}

void buildFlatPath (juce::Path& path, const std::vector<float>& columnX, float y)
{
    path.clear();

    if (columnX.empty())
        return;

    path.startNewSubPath (columnX.front(), y);

    for (size_t i = 1; i < columnX.size(); ++i)
        path.lineTo (columnX[i], y);
}

juce::Path nodeShape (int type, float x, float y, bool selected)
{
    juce::Path shape;

    switch (type)
    {
        case 1:
        case 2:
        {
            const auto a = selected ? 11.0f : 10.0f;
            shape.addRectangle (x - a / 2.0f, y - a / 2.0f, a, a);
            break;
        }
        case 3:
        case 4:
        {
            const auto s = selected ? 6.5f : 6.0f;
            shape.addTriangle (x, y - s, x - s, y + 0.65f * s, x + s, y + 0.65f * s);
            break;
        }
        case 5:
        {
            const auto e = selected ? 5.5f : 5.0f;
            shape.startNewSubPath (x, y - e);
            shape.lineTo (x + e, y);
            shape.lineTo (x, y + e);
            shape.lineTo (x - e, y);
            shape.closeSubPath();
            break;
        }
        case 6:
        {
            const auto e = selected ? 5.5f : 5.0f;
            shape.addTriangle (x - e, y - e, x, y, x - e, y + e);
            shape.addTriangle (x + e, y - e, x, y, x + e, y + e);
            break;
        }
        default:
        {
            const auto d = selected ? 11.0f : 10.0f;
            shape.addEllipse (x - d / 2.0f, y - d / 2.0f, d, d);
            break;
        }
    }

    return shape;
}

const juce::PathStrokeType mitredStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}
} // namespace

//==============================================================================
void EqGraphPanel::initBackdropWindowSamples()
{
    if (backdrop == nullptr)
        return;

    const auto seconds = processor.oscilloscopeWindowMsParam != nullptr
                             ? plainValueOf (*processor.oscilloscopeWindowMsParam) * 0.001
                             : 0.01;
    const auto rate = displayRate (processor.getOversampledSampleRate());
    const auto samples = std::nearbyint (juce::jlimit (-1.0e9, 1.0e9, seconds * rate));
    backdrop->windowSamples = vorla::limitedScopeWindowSamples ((int) samples, processor.getOversampledSampleRate());
}

void EqGraphPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);

    const auto px = plotArea.getX(), py = plotArea.getY(), pw = plotArea.getWidth(), ph = plotArea.getHeight();
    const auto X = juce::roundToInt (px), Y = juce::roundToInt (py), H = juce::roundToInt (ph);

    g.setColour (lineColour.withAlpha (0.35f));
    g.drawLine ((float) X + 0.5f, (float) Y + 0.5f, (float) X + 0.5f, (float) Y + 0.5f + (float) juce::jmax (0, H - 1), 1.0f);

    const auto rate = displayRate (processor.getOversampledSampleRate());
    const auto geometry = makePlotGeometry (plotArea, processor, dbRange);
    const auto curveLeft = geometry.curveLeft, cw = geometry.curveWidth;
    const auto plotRight = geometry.plotRight();

    if (curveLeft - px > 1.0f && ph > 1.0f)
    {
        g.setColour (panelColour.withAlpha (0.88f));
        g.fillRoundedRectangle (px, py, curveLeft - px, ph, 4.0f);
    }

    std::array<EqBandSnapshot, numBands> bands;
    readBandSnapshots (bands);

    // The row's texts are not refreshed here: a field that has just lost the
    // focus commits its text by a posted message, and a repaint (which the
    // focus change itself asks for) may come first and would overwrite the
    // typed text. Every change of a band reaches the texts through the
    // refresh after outside changes and the handlers that make it.

    const auto bypassed = isStripBypassed();
    const auto gridValues = vorla::plotGridValues (dbRange);
    const auto gridY = [&] (float v)
    { return juce::roundToInt (geometry.yOfLevel (juce::jlimit (0.0f, 1.0f, geometry.levelOfDb (v)))); };

    // Gain grid.
    if (juce::roundToInt (curveLeft - px) > 13)
    {
        g.setColour (greyText.withAlpha (0.25f));

        for (const auto v : gridValues)
        {
            const auto yv = gridY (v);

            if (Y + 6 < yv && yv < Y + H - 16 && plotRight - 1.0f > curveLeft)
                g.drawHorizontalLine (yv, curveLeft, plotRight - 1.0f);
        }
    }

    // 0 dB line.
    const auto zeroY = geometry.zeroY();
    {
        juce::Path zeroLine;
        zeroLine.startNewSubPath (curveLeft, zeroY);
        zeroLine.lineTo (plotRight, zeroY);
        g.setColour (accentBlue.withAlpha (0.52f));
        g.strokePath (zeroLine, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    const auto gridWidth = cw > 1.0f ? cw : 1.0f;
    vorla::drawFrequencyGrid (g, { curveLeft, py, gridWidth, ph },
                              { juce::roundToInt (curveLeft), juce::roundToInt (py), juce::roundToInt (gridWidth),
                                juce::roundToInt (ph) },
                              geometry.table, 15);

    const auto mode = vorla::eqgraph::backdropMode (processor);

    if (backdrop != nullptr && processor.scopeDisplayModeParam != nullptr && mode <= 2 && cw >= 16.0f && ph >= 16.0f)
        paintBackdrop (g, mode, geometry, rate);

    // Curves: computed again only for what changed since the last paint.
    curveCache.update (geometry, rate, bands);
    const auto& columnX = curveCache.getColumnX();

    if (bypassed)
        buildFlatPath (totalCurvePath, columnX, zeroY);
    else
        buildCurvePath (totalCurvePath, geometry, columnX, curveCache.getTotalDb());

    {
        juce::Graphics::ScopedSaveState saved (g);
        const auto bottom = py + ph - vorla::plotLabelStripHeight;
        const auto top = juce::jmin (bottom, py + 1.0f);
        juce::Path clip;
        clip.addRoundedRectangle (px + 1.0f, top, juce::jmax (0.0f, pw - 2.0f), bottom - top, 6.0f);
        g.reduceClipRegion (clip);

        if (! bypassed && ! columnX.empty())
        {
            for (int b = 0; b < numBands; ++b)
            {
                const auto& band = bands[(size_t) b];

                if (! band.inUse)
                    continue;

                const auto f = band.bypass ? 0.42f : 1.0f;
                const auto colour = bandColour (b);
                buildCurvePath (bandCurvePath, geometry, columnX, curveCache.getBandDb (b));

                bandFillPath = bandCurvePath;
                bandFillPath.lineTo (columnX.back(), zeroY);
                bandFillPath.lineTo (columnX.front(), zeroY);
                bandFillPath.closeSubPath();

                g.setColour (colour.withAlpha (0.09f * f));
                g.fillPath (bandFillPath);
                g.setColour (colour.withAlpha (0.55f * f));
                g.strokePath (bandCurvePath, mitredStroke (1.22f));
            }
        }

        g.setColour (accentPurple.withAlpha (bypassed ? 0.35f : 0.95f));
        g.strokePath (totalCurvePath, mitredStroke (bypassed ? 1.0f : 2.55f));
    }

    // dB labels.
    g.setFont (juce::Font (10.5f));
    const auto boxWidth = juce::jlimit (14, 38, juce::roundToInt (curveLeft - px));
    const auto boxX = juce::roundToInt (px) - 4;

    for (const auto v : gridValues)
    {
        const auto yv = gridY (v);

        if (! (Y + 6 < yv && yv < Y + H - 6))
            continue;

        const auto n = juce::roundToInt (v);
        const auto text = (n > 0 ? "+" : "") + juce::String (n) + " dB";
        g.setColour (std::abs (v) < 0.001f ? accentBlue.withAlpha (0.8f) : greyText.withAlpha (0.82f));
        g.drawText (text, boxX, yv - 7, boxWidth, 14, juce::Justification::centredRight, true);
    }

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::roundToInt (px), juce::roundToInt (py + 1.0f), juce::roundToInt (pw),
                            juce::roundToInt ((py + ph - vorla::plotLabelStripHeight) - (py + 1.0f)));

        for (int b = numBands - 1; b >= 0; --b)
            if (bands[(size_t) b].inUse)
                paintNode (g, b, bands[(size_t) b], geometry, bypassed);

        paintBadge (g, mode, geometry);
    }
}

void EqGraphPanel::paintNode (juce::Graphics& g, int band, const EqBandSnapshot& snapshot,
                              const vorla::EqPlotGeometry& geometry, bool stripBypassed)
{
    const auto f = stripBypassed ? 0.42f : (snapshot.bypass ? 0.4f : 1.0f);
    const auto position = geometry.nodePosition (snapshot);
    const auto colour = bandColour (band);
    const auto selected = band == selectedBand;

    const auto fill = colour.withAlpha ((selected ? 0.95f : 0.78f) * f);
    const auto outline = selected ? accentPurple.withAlpha (0.95f) : panelColour.brighter (0.28f);
    const auto outlineWidth = selected ? 2.1f : 1.2f;

    g.setColour (fill.withMultipliedAlpha (0.14f * f));
    g.fillEllipse (position.x - 12.0f, position.y - 12.0f, 24.0f, 24.0f);

    const auto shape = nodeShape (snapshot.type, position.x, position.y, selected);
    g.setColour (fill);
    g.fillPath (shape);
    g.setColour (outline);
    g.strokePath (shape, mitredStroke (outlineWidth));
}

void EqGraphPanel::paintBadge (juce::Graphics& g, int mode, const vorla::EqPlotGeometry& geometry)
{
    if (backdrop == nullptr || processor.scopeDisplayModeParam == nullptr || mode > 2)
        return;

    juce::String text;

    if (mode == 0)
    {
        if (! backdrop->holding)
            return;

        text = "HOLD";
    }
    else
    {
        if (backdrop->windowSamples < 1)
            initBackdropWindowSamples();

        const auto ms = (float) vorla::scopeWindowMs (backdrop->windowSamples, processor.getOversampledSampleRate());
        text = juce::String (ms, ms >= 10.0f ? 1 : 2) + " ms";
    }

    const auto cw = geometry.curveWidth;
    const auto width = cw > 1.0f ? juce::jmax (0, juce::roundToInt (cw) - 10) : 0;
    const auto height = juce::jlimit (0, 14, juce::roundToInt (geometry.plot.getHeight()));
    g.setColour (greyText.withAlpha (0.78f));
    g.setFont (juce::Font (10.5f));
    g.drawText (text, juce::roundToInt (geometry.curveLeft) + 5, juce::roundToInt (geometry.plot.getY()), width, height,
                juce::Justification::topLeft, true);
}

void EqGraphPanel::paintBackdrop (juce::Graphics& g, int mode, const vorla::EqPlotGeometry& geometry, double rate)
{
    auto& state = *backdrop;
    const auto curveLeft = geometry.curveLeft, cw = geometry.curveWidth;
    const auto py = geometry.plot.getY(), ph = geometry.plot.getHeight();

    if (mode == 0)
    {
        const SpectrumSnapshot* snapshot = &state.holdSnapshot;

        if (! state.holding)
        {
            if (! copyPublishedSpectrum (analyzer, state.liveSnapshot))
                return;

            snapshot = &state.liveSnapshot;
        }

        if (snapshot->fftSize <= 0)
            return;

        const auto spectrumRate = snapshot->sampleRate > 0.0 ? snapshot->sampleRate : 48000.0;
        const auto clipHeight = juce::roundToInt (juce::jmax (0.0f, ph - 16.0f) - 3.0f);

        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::roundToInt (curveLeft), juce::roundToInt (py), juce::roundToInt (cw),
                            clipHeight > 0 ? clipHeight : 0);
        const juce::Rectangle<float> area { curveLeft, py, cw, juce::jmax (0.0f, ph - 16.0f) };
        vorla::drawSpectrumCurve (g, snapshot->dry, snapshot->fftSize, dryColour(), state.dBScale, area, spectrumRate, 1.2f);
        vorla::drawSpectrumCurve (g, snapshot->processed, snapshot->fftSize, processedColour(), state.dBScale, area,
                                  spectrumRate, 1.2f);
        return;
    }

    constexpr auto historyLength = vorla::scopeHistoryLength;
    const std::vector<float>* left = &state.frozenLeft;
    const std::vector<float>* right = &state.frozenRight;

    if (! (state.scopeDragging && (int) state.frozenLeft.size() == historyLength))
    {
        vorla::copyScopeRings (processor.scopeHistory, state.liveLeft, state.liveRight);
        left = &state.liveLeft;
        right = &state.liveRight;

        if (auto* windowParameter = processor.oscilloscopeWindowMsParam)
        {
            const auto samples = std::nearbyint (juce::jlimit (-1.0e9, 1.0e9,
                                                               rate * plainValueOf (*windowParameter) * 0.001));
            state.windowSamples = vorla::limitedScopeWindowSamples ((int) samples, processor.getOversampledSampleRate());
        }
    }

    if (state.windowSamples < 1)
        initBackdropWindowSamples();

    if (! state.manualLevelLoaded)
    {
        if (auto* level = processor.oscilloscopeManualInvPeakParam)
            state.manualInvPeak = juce::jlimit (vorla::minScopeGain, vorla::maxScopeGain, plainValueOf (*level));

        state.manualLevelLoaded = true;
    }

    if ((int) left->size() < historyLength || (int) right->size() < historyLength)
        return;

    const auto window = juce::jmin (state.windowSamples, historyLength);
    const auto trigger = vorla::scopeTriggerSearch (state.triggerState, left->data(), window, rate);
    const auto start = juce::jmax (0, trigger.end - window);

    auto peak = 1e-9f;

    if (state.windowSamples > 0)
        peak = juce::jmax (vorla::interpolatedPeak (right->data(), start, window),
                           vorla::interpolatedPeak (left->data(), start, window), 1e-9f);

    const auto held = state.peakHold.update (peak, (double) window * 1000.0 / rate);
    const auto gain = juce::jlimit (vorla::minScopeGain, vorla::maxScopeGain,
                                    mode == 2 ? 1.0f / held : state.manualInvPeak);

    const juce::Rectangle<float> area { curveLeft, py + 2.0f, juce::jmax (0.0f, cw), juce::jmax (0.0f, ph - 4.0f) };
    vorla::drawScopeTrace (g, left->data(), trigger.end, window, dryColour(), state.tracePath, area, 1.4f, gain,
                           trigger.fraction);
    vorla::drawScopeTrace (g, right->data(), trigger.end, window, processedColour(), state.tracePath, area, 1.1f, gain,
                           trigger.fraction);
}

void EqGraphPanel::paintOverChildren (juce::Graphics& g)
{
    auto* bypass = apvts.getParameter (stripBypassParameterId (prefix));

    if (bypass == nullptr || bypass->getValue() < 0.5f)
        return;

    const juce::Rectangle<float> area { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                        (float) juce::jmax (0, getHeight() - 2) };
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path clip;
    clip.addRoundedRectangle (area, 7.0f);
    g.reduceClipRegion (clip);
    g.setColour (juce::Colour (0xff1c1c1e).withAlpha (0.62f).interpolatedWith (juce::Colour (0xff323234), 0.35f)
                     .withMultipliedAlpha (0.92f));
    g.fillRect (area);
}
