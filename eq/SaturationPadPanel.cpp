/*
 * Implements the saturation pad component. The constructor reads the node position, the bypass and
 * each corner's mute, flip and OpAmp mode into atomics. parameterChanged keeps those atomics
 * current; it may run off the message thread, so it only stores values and posts a repaint. Mouse
 * handling writes parameters: a press on a corner name cycles that corner's state, a press on the
 * node or inside the pad opens the X and Y gestures and moves the node until release, and a
 * double-click inside the pad resets everything. Painting and tooltips read only the cached
 * atomics and the geometry from the pad rules.
 */
#include "eq/SaturationPadPanel.h"

#include "editor/ItalicFont.h"
#include "editor/VorlaColours.h"
#include "eq/EqBandRoutines.h"

using namespace vorla::pad;

namespace
{
// The ids the pad listens to: the node, the bypass, then each corner's
// mute, flip and mode parameters in corner order.
juce::StringArray listenedIds()
{
    // The order is X, Y and bypass, then each corner's ids, so the constructor and destructor add
    // and remove the same set.
    juce::StringArray ids { vorla::ids::saturationX, vorla::ids::saturationY, vorla::ids::saturationBypass };

    for (const auto& corner : saturationCorners)
        for (const char* id : { corner.muteId, corner.flipId, corner.modeId })
            if (id != nullptr)
                ids.add (id);

    return ids;
}

bool isOn (const juce::RangedAudioParameter* p)
{
    // A parameter counts as on at a plain value of 0.5 or above; a missing parameter counts as
    // off.
    return p != nullptr && p->convertFrom0to1 (p->getValue()) >= 0.5f;
}

float plainValueOr (const juce::RangedAudioParameter* p, float fallback)
{
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : fallback;
}

// Indexed by corner number in saturationCorners order; getTooltip shows the entry for a hovered
// name.
const char* const nameTooltips[numCorners] = {
    "Clean signal from the clipper stage, no extra saturation applied.",
    "JFET style saturation. Click for the next state (normal -> flipped asymmetry -> off), right-click for previous.",
    "OpAmp style saturation. Click for the next state (On -> \"Retro\" -> off), right-click for previous.",
    "Authentic Transformer emulation. Click for the next state (normal -> flipped asymmetry -> off), right-click for previous.",
};
} // namespace

SaturationPadPanel::SaturationPadPanel (juce::AudioProcessorValueTreeState& parameterState)
    : state (parameterState)
{
    // The SafePointer is made here, on the message thread, for later use by listener calls from
    // other threads.
    safeThis = this;

    // The fallbacks 0 and 1 are the node position that resetPad writes for the "Linear" corner.
    padX = juce::jlimit (0.0f, 1.0f, plainValueOr (parameter (vorla::ids::saturationX), 0.0f));
    padY = juce::jlimit (0.0f, 1.0f, plainValueOr (parameter (vorla::ids::saturationY), 1.0f));

    for (int i = 0; i < numCorners; ++i)
    {
        const auto& corner = saturationCorners[(size_t) i];
        cornerOff[(size_t) i] = corner.muteId != nullptr && isOn (parameter (corner.muteId));
        cornerFlip[(size_t) i] = corner.flipId != nullptr && isOn (parameter (corner.flipId));
    }

    // The OpAmp corner's state comes from its mode, not from mute or flip. A mode index above
    // opampRetro marks it off, and opampRetro itself marks it flipped. This replaces whatever the
    // loop above stored for that corner.
    const int mode = opampModeIndex();
    cornerOff[opampCorner] = mode > opampRetro;
    cornerFlip[opampCorner] = mode == opampRetro;
    bypass = isOn (parameter (vorla::ids::saturationBypass));

    // Listeners are added only after every cached value is filled in.
    for (const auto& id : listenedIds())
        state.addParameterListener (id, this);

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

SaturationPadPanel::~SaturationPadPanel()
{
    for (const auto& id : listenedIds())
        state.removeParameterListener (id, this);
}

juce::RangedAudioParameter* SaturationPadPanel::parameter (const char* id) const
{
    return id != nullptr ? state.getParameter (id) : nullptr;
}

int SaturationPadPanel::opampModeIndex() const
{
    // A missing mode parameter counts as "On".
    return juce::roundToInt (plainValueOr (parameter (saturationCorners[opampCorner].modeId), 0.0f));
}

std::array<float, numCorners> SaturationPadPanel::cornerShares() const
{
    // The atomics are copied into plain bools because the shared rule takes a plain array.
    std::array<bool, numCorners> off {};

    for (size_t i = 0; i < off.size(); ++i)
        off[i] = cornerOff[i].load (std::memory_order_relaxed);

    return vorla::pad::cornerShares (cachedX(), cachedY(), off, isBypassed());
}

void SaturationPadPanel::setPadParameterNormalised (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                    float value)
{
    // Only an AudioParameterFloat is written; a missing id or another parameter type is ignored.
    // The value is limited to 0..1 and then passed to convertTo0to1 as a plain value.
    if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (tree.getParameter (id)))
        p->setValueNotifyingHost (p->convertTo0to1 (juce::jlimit (0.0f, 1.0f, value)));
}

//==============================================================================
void SaturationPadPanel::mouseMove (const juce::MouseEvent& e)
{
    // Remembered for getTooltip, which receives no mouse event.
    lastMousePosition = e.position;
}

void SaturationPadPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto pad = padArea();

    // With no pad, a press clears any drag and does nothing else.
    if (pad.isEmpty())
    {
        draggingNode = false;
        return;
    }

    const int corner = labelAt (pad, e.position);

    if (corner >= 0)
    {
        draggingNode = false;
        // Names are tested before the node. A right-click or Shift-click cycles backwards; any
        // other press cycles forwards.
        cycleCorner (corner, ! (e.mods.isRightButtonDown() || e.mods.isShiftDown()));
        return;
    }

    // The node accepts a press within 12 px of its centre, even outside the square. A press
    // anywhere inside the square also starts a drag, and the node jumps to the pointer.
    if (isOnNode (pad, cachedX(), cachedY(), e.position) || isInsidePad (pad, e.position))
    {
        draggingNode = true;
        // Gestures open before the first write, so each X and Y write of the drag falls inside
        // them.
        openXyGestures();
        writeNodeFrom (e.position);
        return;
    }

    draggingNode = false;
}

void SaturationPadPanel::mouseDrag (const juce::MouseEvent& e)
{
    // The drag goes on outside the pad, because padPositionAt clamps the pointer to the edges.
    if (draggingNode && ! padArea().isEmpty())
        writeNodeFrom (e.position);
}

void SaturationPadPanel::mouseUp (const juce::MouseEvent&)
{
    // The gestures are closed only if they are still open; resetPad may already have closed them.
    if (draggingNode && xyGesturesOpen)
        closeXyGestures();

    draggingNode = false;
}

void SaturationPadPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto pad = padArea();

    // A double-click on a name or outside the square does nothing; its first press has already
    // cycled a corner or done nothing.
    if (pad.isEmpty() || labelAt (pad, e.position) >= 0 || ! isInsidePad (pad, e.position))
        return;

    resetPad();
}

void SaturationPadPanel::writeNodeFrom (juce::Point<float> position)
{
    // X and Y are written as two separate parameter writes.
    const auto xy = padPositionAt (padArea(), position);
    setPadParameterNormalised (state, vorla::ids::saturationX, xy.x);
    setPadParameterNormalised (state, vorla::ids::saturationY, xy.y);
}

void SaturationPadPanel::openXyGestures()
{
    // The guard makes opening idempotent, so a press followed by resetPad does not begin the
    // gestures twice.
    if (xyGesturesOpen)
        return;

    xyGesturesOpen = true;

    for (const char* id : { vorla::ids::saturationX, vorla::ids::saturationY })
        if (auto* p = parameter (id))
            p->beginChangeGesture();
}

void SaturationPadPanel::closeXyGestures()
{
    if (! xyGesturesOpen)
        return;

    xyGesturesOpen = false;

    for (const char* id : { vorla::ids::saturationX, vorla::ids::saturationY })
        if (auto* p = parameter (id))
            p->endChangeGesture();
}

void SaturationPadPanel::cycleCorner (int index, bool forwards)
{
    const auto& corner = saturationCorners[(size_t) index];

    // A corner with a mode parameter steps through the three OpAmp modes, and nothing else is
    // written for it.
    if (corner.modeId != nullptr)
    {
        if (auto* mode = parameter (corner.modeId))
        {
            mode->beginChangeGesture();
            setParameterPlainValue (mode, (float) nextOpampMode (opampModeIndex(), forwards));
            mode->endChangeGesture();
        }

        return;
    }

    auto* mute = parameter (corner.muteId);

    if (mute == nullptr)
        return;

    // A corner with a mute but no flip toggles between two states.
    if (corner.flipId == nullptr)
    {
        mute->beginChangeGesture();
        setParameterPlainValue (mute, isOn (mute) ? 0.0f : 1.0f);
        mute->endChangeGesture();
        return;
    }

    auto* flip = parameter (corner.flipId);

    if (flip == nullptr)
        return;

    // The flip has no gesture of its own: it changes inside the mute's.
    const auto next = nextMuteFlipState ({ isOn (mute), isOn (flip) }, forwards);
    mute->beginChangeGesture();
    setParameterPlainValue (flip, next.flip ? 1.0f : 0.0f);
    setParameterPlainValue (mute, next.mute ? 1.0f : 0.0f);
    mute->endChangeGesture();
}

void SaturationPadPanel::resetPad()
{
    // The node goes to the "Linear" corner inside the node gestures, which a
    // press of the double-click may already have opened.
    openXyGestures();
    // X 0 and Y 1 place the node at the top left, because pad Y grows upward.
    setPadParameterNormalised (state, vorla::ids::saturationX, 0.0f);
    setPadParameterNormalised (state, vorla::ids::saturationY, 1.0f);
    // Closing here means the mouseUp that ends a double-click finds no gesture left to close.
    closeXyGestures();

    const auto writeInGesture = [] (juce::RangedAudioParameter* p, float plainValue)
    {
        if (p == nullptr)
            return;

        p->beginChangeGesture();
        setParameterPlainValue (p, plainValue);
        p->endChangeGesture();
    };

    // Every mute and flip id is written to 0; null ids give null parameters, which the lambda
    // skips. The OpAmp mode is then set to opampOn.
    for (const auto& corner : saturationCorners)
        for (const char* id : { corner.muteId, corner.flipId })
            writeInGesture (parameter (id), 0.0f);

    writeInGesture (parameter (saturationCorners[opampCorner].modeId), (float) opampOn);
}

//==============================================================================
juce::String SaturationPadPanel::getTooltip()
{
    const auto pad = padArea();

    if (pad.isEmpty())
        return {};

    // Regions are tested in order: names first, then the node, then the square, so a name or the
    // node wins where regions overlap.
    const int corner = labelAt (pad, lastMousePosition);

    if (corner >= 0)
        return nameTooltips[corner];

    if (isOnNode (pad, cachedX(), cachedY(), lastMousePosition))
        return "Saturation node. Drag to blend the four corners - the numbers show each corner's share. "
               "Double-click resets the pad.";

    if (isInsidePad (pad, lastMousePosition))
        return "Drag the node to blend the four saturation flavours. Click a corner name to change its state. "
               "Double-click resets the pad.";

    return {};
}

void SaturationPadPanel::parameterChanged (const juce::String& id, float newValue)
{
    // APVTS listeners receive the plain value, so the 0.5 threshold matches isOn; X and Y are
    // limited to 0..1 before caching.
    const bool on = newValue >= 0.5f;

    if (id == vorla::ids::saturationX)
        padX.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
    else if (id == vorla::ids::saturationY)
        padY.store (juce::jlimit (0.0f, 1.0f, newValue), std::memory_order_relaxed);
    else if (id == vorla::ids::saturationBypass)
        bypass.store (on, std::memory_order_relaxed);
    else if (id == saturationCorners[opampCorner].modeId)
    {
        // The mode is read again from the parameter and rounded rather than taken from newValue,
        // using the same rule as the constructor.
        const int mode = opampModeIndex();
        cornerOff[opampCorner].store (mode > opampRetro, std::memory_order_relaxed);
        cornerFlip[opampCorner].store (mode == opampRetro, std::memory_order_relaxed);
    }
    else
    {
        for (size_t i = 0; i < saturationCorners.size(); ++i)
        {
            const auto& corner = saturationCorners[i];

            // The first corner whose mute or flip id matches takes the value, and the search stops
            // there.
            if (corner.muteId != nullptr && id == corner.muteId)
            {
                cornerOff[i].store (on, std::memory_order_relaxed);
                break;
            }

            if (corner.flipId != nullptr && id == corner.flipId)
            {
                cornerFlip[i].store (on, std::memory_order_relaxed);
                break;
            }
        }
    }

    // The repaint is posted rather than called, since this may run on another thread. The
    // SafePointer copy skips it if the panel is deleted before the message runs.
    juce::MessageManager::callAsync ([pad = safeThis]
                                     {
                                         if (pad != nullptr)
                                             pad->repaint();
                                     });
}

//==============================================================================
void SaturationPadPanel::paint (juce::Graphics& g)
{
    const auto pad = padArea();

    if (pad.isEmpty())
        return;

    const auto padF = pad.toFloat();
    g.setColour (vorla::colours::field.withAlpha (0.85f));
    g.fillRoundedRectangle (padF, 12.0f);
    g.setColour (vorla::colours::outline.withAlpha (0.55f));
    g.drawRoundedRectangle (padF, 12.0f, 1.0f);

    // The pad is square, so its width is also its height. The centre cross stops 6 px short of
    // each edge.
    const int side = pad.getWidth();
    const int cx = pad.getX() + side / 2;
    const int cy = pad.getY() + side / 2;
    g.setColour (vorla::colours::outline.withAlpha (0.35f));
    g.drawLine ((float) (pad.getX() + 6), (float) cy, (float) (pad.getX() + side - 6), (float) cy, 1.0f);
    g.drawLine ((float) cx, (float) (pad.getY() + 6), (float) cx, (float) (pad.getY() + side - 6), 1.0f);

    const auto shares = cornerShares();

    for (int i = 0; i < numCorners; ++i)
    {
        const auto& corner = saturationCorners[(size_t) i];
        const auto box = labelBox (pad, i);
        const juce::String name (corner.label);

        // Off corners are drawn faded and italic, flipped ones underlined with an accent bar, and
        // the rest plain.
        if (isCornerOff (i))
        {
            g.setColour (vorla::colours::secondaryText.withAlpha (0.5f));
            g.setFont (vorla::italicFont (juce::Font (11.0f, juce::Font::bold)));
            g.drawText (name, box, juce::Justification::centred, false);
        }
        else if (isCornerFlipped (i))
        {
            const juce::Font font (11.0f, juce::Font::bold | juce::Font::underlined);
            g.setColour (vorla::colours::secondaryText);
            g.setFont (font);
            g.drawText (name, box, juce::Justification::centred, false);

            const float width = font.getStringWidthFloat (name);
            g.setColour (vorla::colours::accent.withAlpha (0.85f));
            // The bar is centred at box x + 48, half of the 96 px label width. Its top sits 9 px
            // down (half the 18 px height), plus 0.38 of the ascent, plus 1.
            g.fillRect (juce::Rectangle<float> ((float) box.getX() + 48.0f - width / 2.0f,
                                                (float) box.getY() + 9.0f + 0.38f * font.getAscent() + 1.0f, width, 3.0f));
        }
        else
        {
            g.setColour (vorla::colours::secondaryText);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText (name, box, juce::Justification::centred, false);
        }

        const int percent = sharePercent (shares[(size_t) i]);
        // A share that rounds to 1 % or more is drawn in the accent colour; 0 % is drawn faded.
        g.setColour (percent >= 1 ? vorla::colours::accent.withAlpha (0.95f) : vorla::colours::secondaryText.withAlpha (0.45f));
        g.setFont (juce::Font (10.0f));
        g.drawText (juce::String (percent), shareBox (pad, i), juce::Justification::centred, false);
    }

    // The node is an 18 px accent disc with a smaller primary-text dot at its centre.
    const auto node = nodePosition (pad, cachedX(), cachedY());
    g.setColour (vorla::colours::accent.withAlpha (0.95f));
    g.fillEllipse (node.x - 9.0f, node.y - 9.0f, 18.0f, 18.0f);
    g.setColour (vorla::colours::primaryText);
    g.fillEllipse (node.x - 4.0499997f, node.y - 4.0499997f, 8.0999994f, 8.0999994f);
}
