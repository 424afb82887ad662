#pragma once

#include <JuceHeader.h>

#include <functional>

// Renders components of the editor into PNG files for review, and runs the
// message loop for a while so that timers and asynchronous updates happen.
// The files go to the test-output directory of the build.
namespace vorla::test
{
// The build's test-output directory, created when missing.
juce::File testOutputDirectory();

// True when an X display is there to put windows on.
bool hasDisplay();

// Dispatches pending messages (timer callbacks, async updates, repaints) for
// about the given time, and at the end whatever is queued by then.
void runMessageLoopFor (int milliseconds);

// Runs the message loop until `done` holds, for at most `timeoutMs` (so that a
// fault fails the test rather than hanging it); returns whether it holds.
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 20000);

// Paints the component with its children into an ARGB image, over the given
// background (transparent by default; pass a colour for a close-up of a
// component that does not paint its whole area).
juce::Image renderComponent (juce::Component& component, float scale = 1.0f,
                             juce::Colour background = juce::Colours::transparentBlack);

// Writes the image as <test-output>/<fileName> (".png" added when missing).
juce::File writePng (const juce::Image& image, const juce::String& fileName);

// renderComponent + writePng.
juce::File renderToPng (juce::Component& component, const juce::String& fileName, float scale = 1.0f,
                        juce::Colour background = juce::Colours::transparentBlack);

// Puts the component on the desktop as a window (when a display is there),
// so that it is showing and gets a real peer; removes it when destroyed.
class ScopedDesktopWindow
{
public:
    explicit ScopedDesktopWindow (juce::Component& component);
    ~ScopedDesktopWindow();

    bool isOnDesktop() const noexcept { return onDesktop; }

private:
    juce::Component& component;
    bool onDesktop = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedDesktopWindow)
};
} // namespace vorla::test
