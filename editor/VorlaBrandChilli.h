#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

// The chilli logo in the editor's header. It draws its SVG logo, or a simple
// chilli of its own when the logo could not be made, and a left single click
// calls onClick (the editor opens its brand menu there).
class VorlaBrandChilli : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    VorlaBrandChilli() = default;
    ~VorlaBrandChilli() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Parses the SVG text; on success the logo is drawn from now on, otherwise
    // the drawn chilli stays. Returns whether a logo was made.
    bool setLogoFromSvg (const juce::String& svgText);

    std::function<void()> onClick;
    std::unique_ptr<juce::Drawable> logoDrawable;

    // The logo's artwork, 112 x 148.
    static const char* const logoSvg;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaBrandChilli)
};

namespace vorla
{
// The drawn chilli, for a component of the given size.
void drawFallbackChilli (juce::Graphics&, float width, float height);
} // namespace vorla
