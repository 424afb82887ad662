/*
 * Custom drawing for the editor, built on LookAndFeel_V4. Helpers in the anonymous namespace tell
 * the update pill apart by its component ID, and they draw tab edges, accent bars and rotated
 * captions for each bar orientation. They also provide SliderValueLabel, the slider readout that
 * still turns a double-click into a slider reset even though its first click opens a text editor.
 * The class methods pass ordinary components to the base classes or draw them in the effect's
 * style. Tabs ask tabBypassQuery through isTabShownBypassed, and the rotary knob draws the
 * level-change overlay only for the slider stored in thresholdKnob, using the overlay dB fields
 * that the editor writes.
 */
#include "editor/VorlaLookAndFeel.h"

#include "editor/ItalicFont.h"
#include "editor/KnobPainting.h"
#include "editor/VorlaColours.h"

namespace
{
// The pill is recognised only by its component ID, so any component given updatePillComponentId is
// drawn as the pill.
bool isUpdatePill (const juce::Component& c)
{
    return c.getComponentID() == VorlaLookAndFeel::updatePillComponentId;
}

// The readout of a bar-style slider sits over the bar itself, and createSliderTextBox colours it
// differently for that reason.
bool isLinearBar (const juce::Slider& slider)
{
    const auto style = slider.getSliderStyle();
    return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// The value readout under a slider: resets the slider on double-click,
// ignores the wheel and stays out of accessibility.
class SliderValueLabel : public juce::Label
{
public:
    // The label starts with an empty name and empty text; slider points to the slider that asked
    // for this label as its text box.
    explicit SliderValueLabel (juce::Slider& owner) : juce::Label ({}, {}), slider (&owner), secondClickCatcher (*this) {}

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        // When the slider has a reset value, the event is passed to the slider in the slider's own
        // coordinates so that it applies that value, and the text editor opened by the first click
        // is closed; hideEditor (true) throws away any typed text.
        if (slider != nullptr && slider->isDoubleClickReturnEnabled())
        {
            slider->mouseDoubleClick (e.getEventRelativeTo (slider));
            hideEditor (true);
            return;
        }

        // Without a reset value, the label's own double-click handling applies.
        juce::Label::mouseDoubleClick (e);
    }

    // An empty override stops wheel events from being passed up to the parent, so scrolling over
    // the readout does not move the slider.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        // Accessibility ignores the readout, which leaves the slider as the element that reports
        // its value.
        return createIgnoredAccessibilityHandler (*this);
    }

    juce::TextEditor* createEditorComponent() override
    {
        // The editor is centred and has no indents, so typed text appears where the readout's text
        // was; each setter runs only when the value actually differs.
        auto* textEditor = juce::Label::createEditorComponent();

        if (textEditor->getJustificationType() != juce::Justification::centred)
            textEditor->setJustification (juce::Justification::centred);

        if (textEditor->getLeftIndent() != 0 || textEditor->getTopIndent() != 0)
            textEditor->setIndents (0, 0);

        // Records the press that opened the editor, as the main mouse source reports it;
        // SecondClickCatcher measures later presses from this time.
        firstClickTime = juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownTime();
        // The listener is not recursive, so only presses on the editor itself reach the catcher,
        // not presses on its children.
        textEditor->addMouseListener (&secondClickCatcher, false);
        return textEditor;
    }

private:
    // The first click of a double-click opens the text editor, so the second
    // lands in that editor instead of on the readout. A press in the editor
    // within the double-click time of the press that opened it completes the
    // double-click (both timed as the windowing system reports them).
    struct SecondClickCatcher : juce::MouseListener
    {
        explicit SecondClickCatcher (SliderValueLabel& l) : label (l) {}

        void mouseDown (const juce::MouseEvent& e) override
        {
            // Time from the press that opened the editor to this press; with the editor's 280 ms
            // timeout, a press 150 ms later completes the double-click and one 300 ms later does
            // not.
            const auto elapsedMs = (e.eventTime - label.firstClickTime).inMilliseconds();

            // A popup-menu press, a press timed before the opening press, or a press past the
            // timeout is left to the text editor as an ordinary click.
            if (e.mods.isPopupMenu() || elapsedMs < 0 || elapsedMs > juce::MouseEvent::getDoubleClickTimeout())
                return;

            // The editor is deleted by the reset; leave its mouse handling first.
            const auto position = e.getEventRelativeTo (&label).position;
            // The SafePointer lets the deferred call do nothing if the label has been deleted
            // before it runs.
            juce::Component::SafePointer<SliderValueLabel> safeLabel (&label);

            // Only the label-relative position and the safe pointer are captured; the event e
            // belongs to the text editor and is not kept.
            juce::MessageManager::callAsync ([safeLabel, position]
            {
                if (auto* l = safeLabel.getComponent())
                {
                    const auto now = juce::Time::getCurrentTime();
                    // Builds a synthetic event with click count 2, default pressure, orientation,
                    // rotation and tilt, the label as both event and original component, and the
                    // current time as both event time and press time.
                    const juce::MouseEvent doubleClick (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                                        juce::MouseInputSource::defaultPressure,
                                                        juce::MouseInputSource::defaultOrientation,
                                                        juce::MouseInputSource::defaultRotation,
                                                        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                                        l, l, now, position, now, 2, false);
                    // This goes through the same path as a real double-click on the readout: the
                    // event is forwarded to the slider and the editor is closed.
                    l->mouseDoubleClick (doubleClick);
                }
            });
        }

        SliderValueLabel& label;
    };

    // Set from the constructor argument and never reassigned.
    juce::Slider* slider;
    SecondClickCatcher secondClickCatcher;
    juce::Time firstClickTime;
};

// Where the tab's outer edge, separator and accent bar go, by bar orientation.
void drawTabEdges (juce::Graphics& g, juce::Rectangle<int> area, juce::TabbedButtonBar::Orientation orientation)
{
    auto r = area;

    // Each case draws a one-pixel line on the bar's outer edge and a second one on the trailing
    // side as a separator; removeFromX also trims r, so the second line does not cover the first.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtTop:
            g.fillRect (r.removeFromTop (1));
            g.fillRect (r.removeFromRight (1));
            break;
        case juce::TabbedButtonBar::TabsAtBottom:
            g.fillRect (r.removeFromBottom (1));
            g.fillRect (r.removeFromRight (1));
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            g.fillRect (r.removeFromLeft (1));
            g.fillRect (r.removeFromBottom (1));
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            g.fillRect (r.removeFromRight (1));
            g.fillRect (r.removeFromBottom (1));
            break;
        // Any other orientation value draws no edges.
        default:
            break;
    }
}

// Draws a two-pixel bar on the side facing the tab content: bottom for top tabs, top for bottom
// tabs, right for left tabs and left for right tabs.
void drawTabAccent (juce::Graphics& g, juce::Rectangle<int> area, juce::TabbedButtonBar::Orientation orientation)
{
    auto r = area;

    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtTop:    g.fillRect (r.removeFromBottom (2)); break;
        case juce::TabbedButtonBar::TabsAtBottom: g.fillRect (r.removeFromTop (2)); break;
        case juce::TabbedButtonBar::TabsAtLeft:   g.fillRect (r.removeFromRight (2)); break;
        case juce::TabbedButtonBar::TabsAtRight:  g.fillRect (r.removeFromLeft (2)); break;
        default: break;
    }
}

// Maps the horizontally laid-out caption into the tab. Left tabs turn a quarter turn anticlockwise
// around the text area's bottom-left corner, so the text reads upwards. Right tabs turn clockwise
// around the top-right corner and read downwards. Horizontal tabs are only moved into place.
juce::AffineTransform tabCaptionTransform (juce::Rectangle<float> textArea, juce::TabbedButtonBar::Orientation orientation)
{
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            return juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (textArea.getX(), textArea.getBottom());
        case juce::TabbedButtonBar::TabsAtRight:
            return juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi).translated (textArea.getRight(), textArea.getY());
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
        default:
            return juce::AffineTransform::translation (textArea.getX(), textArea.getY());
    }
}

// Lays out the trimmed button text, centred, across length (the extent along the bar), then draws
// it in a length x depth box under the orientation transform; the saved state removes the
// transform when the function returns.
void drawTabCaption (juce::Graphics& g, juce::TabBarButton& button, const juce::Font& font, juce::Colour colour,
                     float length, float depth)
{
    const auto textArea = button.getTextArea().toFloat();

    juce::AttributedString text;
    text.append (button.getButtonText().trim(), font, colour);
    text.setJustification (juce::Justification::centred);

    juce::TextLayout layout;
    layout.createLayout (text, length);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (tabCaptionTransform (textArea, button.getTabbedButtonBar().getOrientation()));
    layout.draw (g, { 0.0f, 0.0f, length, depth });
}

// Length along the bar and depth across it of the tab's text area.
std::pair<float, float> tabTextExtent (juce::TabBarButton& button)
{
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();

    // On a vertical bar the text area is tall and narrow, so the two values swap: a 24 x 90 area
    // on a left-side bar gives length 90 and depth 24, which fits the rotated caption.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    return { length, depth };
}

// Walks up the parents to the nearest TabbedButtonBar, and returns null when the button is not
// inside one.
juce::TabbedButtonBar* findParentTabBar (juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* bar = dynamic_cast<juce::TabbedButtonBar*> (p))
            return bar;

    return nullptr;
}
} // namespace

// Sets individual colour IDs for sliders and popup menus on top of V4's default scheme; every
// other colour stays as the scheme sets it.
VorlaLookAndFeel::VorlaLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, vorla::colours::accent);
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xff3b6fa0));
    setColour (juce::Slider::rotarySliderOutlineColourId, vorla::colours::outline);
    setColour (juce::PopupMenu::backgroundColourId, vorla::colours::field);
    setColour (juce::PopupMenu::textColourId, vorla::colours::primaryText);
    setColour (juce::PopupMenu::headerTextColourId, vorla::colours::secondaryText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, vorla::colours::accent.withAlpha (0.32f));
    setColour (juce::PopupMenu::highlightedTextColourId, vorla::colours::primaryText);
}

void VorlaLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Every button other than the pill gets V4's standard background.
    if (! isUpdatePill (button))
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // The area is inset by half a pixel and made one pixel smaller so that the one-pixel outline
    // lands on whole pixels, and it is clamped to 0 for an empty button; a corner radius of half
    // the height gives fully round ends, so a 24-pixel button has h = 23 and radius 11.5.
    const auto w = juce::jmax (0.0f, (float) button.getWidth() - 1.0f);
    const auto h = juce::jmax (0.0f, (float) button.getHeight() - 1.0f);
    const juce::Rectangle<float> area (0.5f, 0.5f, w, h);
    const float corner = 0.5f * h;

    const juce::Colour orange (0xffff9f0a);
    auto fill = orange.withAlpha (0.12f);

    // Hovering and pressing brighten only the fill, both by the same amount; the outline stays the
    // same.
    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        fill = fill.withMultipliedBrightness (1.12f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, corner);
    g.setColour (orange.withAlpha (0.35f));
    g.drawRoundedRectangle (area, corner, 1.0f);
}

juce::Font VorlaLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The pill uses a fixed 12-point bold font whatever its height.
    if (isUpdatePill (button))
        return juce::Font (12.0f, juce::Font::bold);

    return juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

// Fills with the editor's own background colour, using the same 3-pixel corner radius that
// drawLabel and drawTextEditorOutline use.
void VorlaLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 3.0f);
}

void VorlaLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets no outline at all.
    if (! editor.isEnabled())
        return;

    // A read-only editor never draws the focused outline, even when it has focus; focus on a child
    // of the editor also counts, because of the true argument.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();

    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    // The focused outline is 2 pixels wide and the normal one 1 pixel, both with radius 3 to match
    // the background.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f),
                            3.0f, focused ? 2.0f : 1.0f);
}

void VorlaLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto background = label.findColour (juce::Label::backgroundColourId);
    const auto outline = label.findColour (juce::Label::outlineColourId);

    // A label with neither a background nor an outline uses V2's plain label drawing, so ordinary
    // labels keep the framework's look.
    if (background.isTransparent() && outline.isTransparent())
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    const auto w = (float) label.getWidth();
    const auto h = (float) label.getHeight();

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    // While the label is being edited, its text editor covers the text, so only the background and
    // outline are drawn.
    if (! label.isBeingEdited())
    {
        // Disabled labels draw their text and outline at half alpha.
        const float alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);

        const auto textArea = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The line limit is the number of font heights that fit in the text area, and at least
        // one; a 30-pixel area with a 13-pixel font allows 2 lines.
        g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

        g.setColour (outline.withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        // An enabled label that is being edited draws its outline at full alpha.
        g.setColour (outline);
    }

    // The outline is skipped only when its own colour is transparent.
    if (! outline.isTransparent())
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 3.0f, 1.0f);
}

void VorlaLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float, float, juce::Slider& slider)
{
    // Only the slider registered as thresholdKnob gets the overlay, planned from the knob's arc
    // geometry and the three dB values that the editor copies in; every other rotary slider is
    // painted by the same routine, without an overlay.
    if (&slider == thresholdKnob)
    {
        const auto k = vorla::computeKnobGeometry (x, y, width, height);
        const auto overlay = vorla::planLevelChangeOverlay (k.arcRadius, k.centreX, k.centreY,
                                                            overlayBoostDb, overlayCutDb, overlayChangeDb);
        vorla::paintMainKnob (g, x, y, width, height, sliderPos, slider.isEnabled(), &overlay);
        return;
    }

    vorla::paintMainKnob (g, x, y, width, height, sliderPos, slider.isEnabled(), nullptr);
}

juce::Label* VorlaLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label. Its colours come from the slider's
    // text-box colours, except that a bar-style slider gets a transparent label background and a
    // 70% alpha editor background.
    auto* label = new SliderValueLabel (slider);

    label->setTooltip ("Readout. Click to type an exact value; double-click resets.");
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const bool linearBar = isLinearBar (slider);

    label->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::Label::backgroundColourId,
                      linearBar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (linearBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // On V4's grey scheme, the text of a bar-style slider is set to black at 70% alpha.
    if (getCurrentColourScheme() == juce::LookAndFeel_V4::getGreyColourScheme() && linearBar)
        label->setColour (juce::Label::textColourId, juce::Colours::black.withAlpha (0.7f));

    return label;
}

// Tabs are laid next to each other with no overlap.
int VorlaLookAndFeel::getTabButtonOverlap (int)
{
    return 0;
}

bool VorlaLookAndFeel::isTabShownBypassed (juce::TabBarButton& button) const
{
    // With no query installed, no tab is shown as bypassed.
    if (! tabBypassQuery)
        return false;

    const auto& bar = button.getTabbedButtonBar();
    int index = -1;

    // Finds the button's index by searching the bar from the last tab down; if the button is not
    // found, -1 is passed to the query.
    for (int i = bar.getNumTabs(); --i >= 0;)
    {
        if (bar.getTabButton (i) == &button)
        {
            index = i;
            break;
        }
    }

    return tabBypassQuery (index);
}

// Paints the whole tab itself: the fill, the edges, the accent bar on the front tab and the
// caption. Bypassed tabs use muted, partly transparent fills mixed from the palette and a dimmed
// italic caption, while other tabs are tinted from the tab's own background colour.
void VorlaLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    const auto area = button.getActiveArea();
    const auto orientation = button.getTabbedButtonBar().getOrientation();
    const bool front = button.getToggleState();
    const bool enabled = button.isEnabled();
    const bool hot = isMouseOver || isMouseDown;
    const auto [length, depth] = tabTextExtent (button);

    if (isTabShownBypassed (button))
    {
        // The bypassed fill mixes the field, outline and window colours in fixed proportions, with
        // one set of weights for the front tab and another for back tabs, and is brightened
        // slightly on hover.
        const auto k1 = vorla::colours::field.withAlpha (front ? 0.52f : 0.40f);
        const auto k2 = vorla::colours::outline.withAlpha (0.10f);
        const auto k3 = k1.interpolatedWith (k2, 0.25f);
        const auto k4 = vorla::colours::window.withAlpha (0.92f);
        const auto k5 = k4.interpolatedWith (k3, front ? 0.38f : 0.58f);
        auto fill = k3.interpolatedWith (k5, front ? 0.18f : 0.42f);

        if (hot)
            fill = fill.brighter (0.05f);

        g.setColour (fill);
        g.fillRect (area);

        g.setColour (vorla::colours::outline.withAlpha (! enabled ? 0.2f : (front ? 0.5f : 0.38f)));
        drawTabEdges (g, area, orientation);

        if (front)
        {
            g.setColour (vorla::colours::accent.withAlpha (enabled ? 0.55f : 0.35f));
            drawTabAccent (g, area, orientation);
        }

        // Caption alpha for each state: disabled 0.28 or 0.48, back 0.48 or 0.68, front 0.68 or
        // 0.88, the larger value of each pair while the tab is hovered or pressed.
        float alpha = 0.0f;

        if (! enabled)
            alpha = hot ? 0.48f : 0.28f;
        else if (front)
            alpha = hot ? 0.88f : 0.68f;
        else
            alpha = hot ? 0.68f : 0.48f;

        // The caption font is 54% of the tab depth, so a depth of 24 gives a 12.96-point italic
        // font.
        const auto font = vorla::italicFont (juce::Font (0.54f * depth));

        drawTabCaption (g, button, font, vorla::colours::secondaryText.withMultipliedAlpha (alpha), length, depth);
        return;
    }

    const auto background = button.getTabBackgroundColour();

    // For a normal tab, the front one blends 18% of the accent into the tab colour and brightens
    // it; back tabs use the tab colour at half alpha, brightened a little on hover.
    auto fill = front ? background.interpolatedWith (vorla::colours::accent, 0.18f).brighter (0.1f)
                      : background.withMultipliedAlpha (0.5f);

    if (! front && hot)
        fill = fill.brighter (0.06f);

    g.setColour (fill);
    g.fillRect (area);

    g.setColour (button.findColour (juce::TabbedButtonBar::tabOutlineColourId));
    drawTabEdges (g, area, orientation);

    if (front)
    {
        g.setColour (vorla::colours::accent);
        drawTabAccent (g, area, orientation);
    }

    // Text alpha is 0.3 when disabled, 1.0 when hovered or pressed, 0.95 for the front tab and 0.6
    // for the others, applied to a colour that contrasts with the tab background.
    const float alpha = ! enabled ? 0.3f : (hot ? 1.0f : (front ? 0.95f : 0.6f));
    auto colour = background.contrasting().withMultipliedAlpha (alpha);

    const auto colourId = front ? juce::TabbedButtonBar::frontTextColourId : juce::TabbedButtonBar::tabTextColourId;

    // A text colour set on the enclosing bar comes first, then one set on this look and feel; the
    // contrasting colour is used only when neither has been specified.
    if (auto* bar = findParentTabBar (button); bar != nullptr && bar->isColourSpecified (colourId))
        colour = bar->findColour (colourId);
    else if (isColourSpecified (colourId))
        colour = findColour (colourId);

    auto font = juce::Font (0.5f * depth);
    // The caption is underlined while the button itself has keyboard focus.
    font.setUnderline (button.hasKeyboardFocus (false));

    drawTabCaption (g, button, font, colour, length, depth);
}

void VorlaLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // drawTabButton paints the whole tab itself; this only serves callers of
    // the framework's own tab drawing.
    if (! isTabShownBypassed (button))
    {
        juce::LookAndFeel_V4::drawTabButtonText (button, g, isMouseOver, isMouseDown);
        return;
    }

    // For bypassed tabs, this draws the same italic caption as drawTabButton at its non-hovered
    // alphas: 0.48 when enabled and 0.28 when disabled.
    const auto [length, depth] = tabTextExtent (button);
    const auto font = vorla::italicFont (juce::Font (0.54f * depth));
    drawTabCaption (g, button, font, vorla::colours::secondaryText.withMultipliedAlpha (button.isEnabled() ? 0.48f : 0.28f), length, depth);
}

void VorlaLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                           bool isMouseOver, bool isMouseDown)
{
    // Like drawTabButtonText, this serves only the framework's own tab drawing; a bypassed tab
    // gets a flat field fill at the same alphas that drawTabButton starts its mix from.
    if (! isTabShownBypassed (button))
    {
        juce::LookAndFeel_V4::fillTabButtonShape (button, g, path, isMouseOver, isMouseDown);
        return;
    }

    g.setColour (vorla::colours::field.withAlpha (button.getToggleState() ? 0.52f : 0.40f));
    g.fillPath (path);
}
