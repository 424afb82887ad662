#pragma once

// The plug-in's editor driven as a user drives it: real pointer presses and
// moves on the X display (XTest), landing in the plug-in's own window inside
// the host's window.
//
// The pointer is shared by everything on a display, so these tests run on an
// X server of their own (see CMakeLists.txt) and skip anywhere else.

#include "HostFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace vorlahost
{
class HostWindow : public juce::DocumentWindow
{
public:
    HostWindow() : juce::DocumentWindow ("Vorla input test", juce::Colours::black, 0, true) {}
    void closeButtonPressed() override {}
};

// What the host hears: "begin <name>", "<name>=<normalised>", "end <name>".
class HostEvents : private juce::AudioProcessorListener
{
public:
    explicit HostEvents (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEvents() override { processor.removeListener (this); }

    std::vector<juce::String> of (const juce::String& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<juce::String> result;

        for (const auto& e : events)
            if (e == "begin " + name || e == "end " + name || e.startsWith (name + "="))
                result.push_back (e);

        return result;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.clear();
    }

private:
    juce::String nameOf (int index) const { return processor.getParameters()[index]->getName (1024); }

    void add (const juce::String& e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (e);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override { add (nameOf (index) + "=" + juce::String (v, 4)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { add ("begin " + nameOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { add ("end " + nameOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::mutex mutex;
    std::vector<juce::String> events;
};

// The pointer of the X display, moved and pressed through the XTest extension.
class FakePointer
{
public:
    FakePointer() : display (XOpenDisplay (nullptr))
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        available = display != nullptr && XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor);
    }

    ~FakePointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const { return available; }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XSync (display, False);
    }

    // Button 1 is the left button, 3 the right one.
    void button (bool down, unsigned int number = 1)
    {
        XTestFakeButtonEvent (display, number, down ? True : False, CurrentTime);
        XSync (display, False);
    }

    // Two clicks in one batch, so that the server stamps them a moment apart
    // however busy the machine is.
    void doubleClick()
    {
        for (int click = 0; click < 2; ++click)
        {
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
        }

        XSync (display, False);
    }

    // One notch of the wheel: X reports it as a press and release of button 4
    // (up) or 5 (down).
    void wheelNotch (bool up)
    {
        const unsigned int wheelButton = up ? 4 : 5;
        XTestFakeButtonEvent (display, wheelButton, True, CurrentTime);
        XTestFakeButtonEvent (display, wheelButton, False, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display = nullptr;
    bool available = false;
};

class PluginEditorInput : public EachFormat
{
protected:
    // The pointer is shared by everything on a display: these tests run only
    // where they have one of their own.
    void SetUp() override
    {
        const char* privateDisplay = std::getenv ("VORLA_PRIVATE_DISPLAY");

        if (privateDisplay == nullptr || *privateDisplay == 0)
            GTEST_SKIP() << "moves the X pointer: runs on a display of its own (see tests/host/CMakeLists.txt)";

        pointer = std::make_unique<FakePointer>();
        ASSERT_TRUE (pointer->isAvailable()) << "the X server has no XTest extension";

        plugin = load();
        ASSERT_TRUE (plugin);
        plugin->prepareToPlay (testSampleRate, testBlockSize);
    }

    void TearDown() override
    {
        if (window != nullptr)
            window->clearContentComponent();

        window.reset();
        editor.reset();
        pumpMessages (50);

        if (plugin)
            plugin->releaseResources();
    }

    // Shows the plug-in's editor in the host's window, in front; `origin` is
    // then its top-left corner on the screen.
    void openEditor()
    {
        editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        window = std::make_unique<HostWindow>();
        showEditor (*window, *editor, *plugin);
        ASSERT_TRUE (settleUntil (*plugin, [this] { return editor->isShowing(); }));
        origin = editor->getScreenPosition();
    }

    std::unique_ptr<FakePointer> pointer;
    HostedPlugin plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    juce::Point<int> origin;

    // Where things lie in the editor window, in its own coordinates: the tab
    // strip fills (8, 305, 528, 407) at every window size, with a 32-pixel
    // tab bar; the pad's square in the 528 x 375 page below the bar is
    // (117, 41, 293, 293).
    static constexpr int tabBarCentreY = 305 + 16;
    static constexpr int padLeft = 8 + 117;
    static constexpr int padTop = 305 + 32 + 41;
    static constexpr int padSide = 293;
    // The page below the tab bar, which the EQ graphs fill.
    static constexpr int pageLeft = 8;
    static constexpr int pageTop = 305 + 32;
    static constexpr int pageWidth = 528;
    static constexpr int pageHeight = 375;

    // An EQ graph's plot inside the page: inset by (8, 2), 19 px narrower and
    // 37 px lower than the page.
    static juce::Rectangle<int> graphPlot() { return { pageLeft + 8, pageTop + 2, pageWidth - 19, pageHeight - 37 }; }

    static juce::Point<int> padPoint (float x, float y)
    {
        return { padLeft + juce::roundToInt (x * padSide), padTop + juce::roundToInt ((1.0f - y) * padSide) };
    }

    // Lets the plug-in take its X events and the host its parameter changes.
    static void settleEditor (juce::AudioProcessor& processor)
    {
        pumpMessages (150);
        settle (processor);
        pumpMessages (150);
    }

    // Puts the editor into the host's window at (20, 20), in front.
    static void showEditor (HostWindow& window, juce::AudioProcessorEditor& editor, juce::AudioProcessor& processor)
    {
        window.setContentNonOwned (&editor, true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        window.toFront (true);
        settleEditor (processor);
    }

    // Moves the pointer to `at` (screen) and clicks there with the button
    // (1 is the left one, 3 the right one).
    void click (juce::Point<int> at, unsigned int button = 1)
    {
        pointer->moveTo (at);
        pumpMessages (30);
        pointer->button (true, button);
        pumpMessages (30);
        pointer->button (false, button);
    }

    // Presses at `from` (screen), moves to `to` in five equal steps, releases.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        auto& processor = *plugin;
        pointer->moveTo (from);
        pumpMessages (30);
        pointer->button (true);
        settleEditor (processor);

        for (int step = 1; step <= 5; ++step)
        {
            pointer->moveTo (from + (to - from) * step / 5);
            pumpMessages (40);
        }

        pointer->button (false);
        settleEditor (processor);
    }

    // Lets the plug-in and the host go on until `done` holds (20 s at most:
    // LV2 editors hand their changes to the host on a timer), then a little
    // longer, so that a change that should not come has time to show.
    bool waitUntil (const std::function<bool()>& done)
    {
        const auto held = settleUntil (*plugin, done);
        settleEditor (*plugin);
        return held;
    }

    // Whether the host has seen a gesture on `name` begin and, last, end.
    static bool gestureEnded (HostEvents& host, const juce::String& name)
    {
        const auto events = host.of (name);
        return events.size() >= 2 && events.front() == "begin " + name && events.back() == "end " + name;
    }
};

inline int tabIndexOf (juce::AudioProcessorParameter& tab)
{
    return juce::roundToInt (tab.getValue() * 3.0f);
}
} // namespace vorlahost
