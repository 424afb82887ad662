#include "eq/EqGraphPanel.h"

#include "engine/EqSectionDesign.h"
#include "engine/VorlaZoralClipperProcessor.h"
#include "eq/EqBandRoutines.h"
#include "eq/EqFieldValues.h"

#include <cmath>
#include <cstdlib>

// Mouse handling of the plot and the panel's parameter listeners.

namespace
{
bool isPassType (int type) noexcept
{
    return type == vorla::bandTypeLowPass || type == vorla::bandTypeHighPass;
}

bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// The id of the processor's parameter at this index, empty when there is none.
juce::String parameterIdAt (juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();

    if (index < 0 || index >= parameters.size())
        return {};

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]))
        return withId->getParameterID();

    return {};
}
} // namespace

//==============================================================================
void EqGraphPanel::mouseMove (const juce::MouseEvent& event)
{
    lastMousePosition = event.position;
}

void EqGraphPanel::mouseDown (const juce::MouseEvent&) {}
void EqGraphPanel::mouseDrag (const juce::MouseEvent&) {}
void EqGraphPanel::mouseUp (const juce::MouseEvent&) {}
void EqGraphPanel::mouseDoubleClick (const juce::MouseEvent&) {}
void EqGraphPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

juce::String EqGraphPanel::getTooltip()
{
    return {};
}

//==============================================================================
void EqGraphPanel::parameterChanged (const juce::String& parameterID, float)
{
    if (parameterID == "oversampling")
    {
        if (onMessageThread())
            repaint();
        else
            triggerAsyncUpdate();

        return;
    }

    if (! parameterID.startsWith (prefix) || ! parameterID.endsWith ("SlopeOrder"))
        return;

    const auto bandText = parameterID.substring (prefix.length(), parameterID.length() - juce::String ("SlopeOrder").length());

    if (bandText.isEmpty())
        return;

    const auto bandString = bandText.toStdString();
    const auto band = (int) std::strtol (bandString.c_str(), nullptr, 10);

    if (band < 0 || band >= numBands)
        return;

    auto* slope = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (parameterID));

    if (slope == nullptr)
        return;

    const auto newIndex = choiceIndexOf (*slope);
    const auto oldIndex = slopeIndexCache[(size_t) band];

    if (newIndex == oldIndex)
        return;

    const auto pass = isPassType (getBandType (band));

    if (pass && openSlopeGestures.load() > 0)
        compensateQForSlope (band, oldIndex, newIndex);

    slopeIndexCache[(size_t) band] = newIndex;

    // A change from a host thread reaches the widgets through the refresh
    // posted to the message thread, which also lays the row out again.
    if (! onMessageThread())
    {
        triggerAsyncUpdate();
        return;
    }

    if (pass && band == selectedBand)
    {
        updateBandWidgetVisibility();
        resized();
    }

    repaint();
}

void EqGraphPanel::compensateQForSlope (int band, int oldIndex, int newIndex)
{
    const auto n0 = juce::jlimit (0, 7, oldIndex) + 1;
    const auto n1 = juce::jlimit (0, 7, newIndex) + 1;

    if (n0 <= 1 || n1 <= 1 || n0 == n1)
        return;

    auto* q = dynamic_cast<juce::AudioParameterFloat*> (getBandParameter (band, "Q"));

    if (q == nullptr)
        return;

    const auto qValue = q->get();
    auto* freq = getBandParameter (band, "FreqHz");
    const auto f = freq != nullptr ? freq->convertFrom0to1 (freq->getValue()) : 1000.0f;

    auto sr = processor.getOversampledSampleRate();
    float limit;

    if (sr > 1000.0)
    {
        limit = juce::jmax (4.0f, (float) (0.5 * sr - 1.0));
    }
    else if (sr > 0.0)
    {
        sr = 1000.0;
        limit = 499.0f;
    }
    else
    {
        sr = 48000.0;
        limit = 23999.0f;
    }

    const auto fe = f < 1.0f ? 1.0f : juce::jmin (limit, f);
    const auto type = getBandType (band);
    const auto responseAt = [&] (int order, float bandQ) { return bandResponseAtCentre (type, order, sr, fe, bandQ); };

    const auto target = responseAt (n0, qValue);
    float newQ;

    if (! std::isfinite (target))
    {
        newQ = qValue;
    }
    else
    {
        constexpr float qLow = 0.05f, qHigh = 40.0f;
        const auto mLow = responseAt (n1, qLow);
        const auto mHigh = responseAt (n1, qHigh);

        if (! std::isfinite (mLow) || ! std::isfinite (mHigh))
        {
            newQ = vorla::defaultBandQ;
        }
        else
        {
            const auto wanted = juce::jmax (target, 0.0);
            auto eLow = mLow - wanted;
            const auto eHigh = mHigh - wanted;

            if (eLow * eHigh > 0.0)
            {
                newQ = std::abs (eHigh) >= std::abs (eLow) ? qLow : qHigh;
            }
            else
            {
                auto lo = qLow, hi = qHigh;
                const auto tolerance = juce::jmax (wanted, 1.0) * 1e-11;
                auto found = false;
                newQ = vorla::defaultBandQ;

                for (int evaluation = 0; evaluation < 54 && ! found; ++evaluation)
                {
                    const auto mid = (lo + hi) * 0.5f;
                    const auto e = responseAt (n1, mid) - wanted;

                    if (! std::isfinite (e))
                    {
                        newQ = vorla::defaultBandQ;
                        found = true;
                        break;
                    }

                    if (std::abs (e) <= tolerance || juce::jmax (lo, 1.0f) * 1e-7f >= hi - lo)
                    {
                        newQ = juce::jlimit (qLow, qHigh, mid);
                        found = true;
                        break;
                    }

                    if (e * eLow > 0.0)
                    {
                        lo = mid;
                        eLow = e;
                    }
                    else
                    {
                        hi = mid;
                    }
                }

                if (! found)
                    newQ = juce::jlimit (qLow, qHigh, (lo + hi) * 0.5f);
            }
        }
    }

    vorla::eqfield::writePlainInGesture (*q, newQ);
}

//==============================================================================
void EqGraphPanel::audioProcessorParameterChanged (juce::AudioProcessor* changed, int parameterIndex, float)
{
    if (changed != &processor)
        return;

    const auto id = parameterIdAt (processor, parameterIndex);
    const char* bypassId = prefix == "clipBand" ? "clipBypass" : (prefix == "outBand" ? "outBypass" : "preBypass");

    if (id.isNotEmpty() && (id.startsWith (prefix) || id == bypassId))
        triggerAsyncUpdate();
}

void EqGraphPanel::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* changed, int parameterIndex)
{
    if (changed != &processor)
        return;

    const auto id = parameterIdAt (processor, parameterIndex);

    if (id.startsWith (prefix) && id.endsWith ("SlopeOrder"))
        ++openSlopeGestures;
}

void EqGraphPanel::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* changed, int parameterIndex)
{
    if (changed != &processor)
        return;

    const auto id = parameterIdAt (processor, parameterIndex);

    if (! id.startsWith (prefix) || ! id.endsWith ("SlopeOrder"))
        return;

    auto open = openSlopeGestures.load();

    while (open > 0 && ! openSlopeGestures.compare_exchange_weak (open, open - 1))
    {
    }
}

void EqGraphPanel::handleAsyncUpdate()
{
    updateBandWidgetVisibility();
    resized();
    refreshNoteText();
    refreshFreqText();
    refreshGainAndQText();
    repaint();
}
