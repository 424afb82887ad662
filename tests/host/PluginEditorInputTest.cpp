// The plug-in's editor driven as a user drives it: real pointer presses and
// moves on the X display (XTest), landing in the plug-in's own window inside
// the host's window. A click on the "Saturation" tab and a drag of the pad's
// node must reach the host as parameter changes, inside change gestures where
// the format reports them (JUCE's LV2 hosting reports none, so there only the
// values are checked).
//
// The pointer is shared by everything on a display, so this suite runs on an
// X server of its own (see CMakeLists.txt) and skips anywhere else.

#include "HostFixture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <mutex>

using namespace vorlahost;

namespace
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

    void button (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
    }

private:
    Display* display = nullptr;
    bool available = false;
};

class PluginEditorInput : public EachFormat
{
protected:
    // Where things lie in the editor window, in its own coordinates: the tab
    // strip fills (8, 305, 528, 407) at every window size, with a 32-pixel
    // tab bar; the pad's square in the 528 x 375 page below the bar is
    // (117, 41, 293, 293).
    static constexpr int tabBarCentreY = 305 + 16;
    static constexpr int padLeft = 8 + 117;
    static constexpr int padTop = 305 + 32 + 41;
    static constexpr int padSide = 293;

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
};

int tabIndexOf (juce::AudioProcessorParameter& tab)
{
    return juce::roundToInt (tab.getValue() * 3.0f);
}
} // namespace

TEST_P (PluginEditorInput, SaturationTabClickAndPadDragReachTheHost)
{
    const char* privateDisplay = std::getenv ("VORLA_PRIVATE_DISPLAY");

    if (privateDisplay == nullptr || *privateDisplay == 0)
        GTEST_SKIP() << "moves the X pointer: runs as Host.EditorInputReachesTheHost on a display of its own";

    FakePointer pointer;
    ASSERT_TRUE (pointer.isAvailable()) << "the X server has no XTest extension";

    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    auto* tab = findParameter (*plugin, "EQ tab");
    auto* padX = findParameter (*plugin, "Saturation X");
    auto* padY = findParameter (*plugin, "Saturation Y");
    ASSERT_NE (tab, nullptr);
    ASSERT_NE (padX, nullptr);
    ASSERT_NE (padY, nullptr);
    ASSERT_EQ (tabIndexOf (*tab), 0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    HostEvents host (*plugin);

    {
        HostWindow window;
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (20, 20);
        window.setVisible (true);
        window.toFront (true);
        settleEditor (*plugin);
        ASSERT_TRUE (editor->isShowing());

        const auto origin = editor->getScreenPosition();

        const auto clickAt = [&] (juce::Point<int> local)
        {
            pointer.moveTo (origin + local);
            pumpMessages (30);
            pointer.button (true);
            pumpMessages (30);
            pointer.button (false);
            settleEditor (*plugin);
            pumpMessages (300); // no two clicks make a double-click
        };

        // The tab names' widths depend on the font: walk the tab bar from the
        // right, left of the scope mode button, until a tab is hit. The first
        // one met is the rightmost, "Saturation".
        for (int x = 440; x > 150 && tabIndexOf (*tab) == 0; x -= 20)
            clickAt ({ x, tabBarCentreY });

        EXPECT_EQ (tabIndexOf (*tab), 3);

        if (! isLv2())
        {
            const std::vector<juce::String> oneGesture { "begin EQ tab", "EQ tab=1.0000", "end EQ tab" };
            EXPECT_EQ (host.of ("EQ tab"), oneGesture);
        }

        // A press inside the pad moves the node there; a drag takes it on.
        host.clear();
        pointer.moveTo (origin + padPoint (0.25f, 0.75f));
        pumpMessages (30);
        pointer.button (true);
        settleEditor (*plugin);

        for (int step = 1; step <= 5; ++step)
        {
            const float t = (float) step / 5.0f;
            pointer.moveTo (origin + padPoint (0.25f + 0.55f * t, 0.75f - 0.45f * t));
            pumpMessages (40);
        }

        pointer.button (false);
        settleEditor (*plugin);

        EXPECT_NEAR (padX->getValue(), 0.8f, 0.01f);
        EXPECT_NEAR (padY->getValue(), 0.3f, 0.01f);

        if (! isLv2())
        {
            for (const char* name : { "Saturation X", "Saturation Y" })
            {
                SCOPED_TRACE (name);
                const auto events = host.of (name);
                ASSERT_GE (events.size(), 3u);
                EXPECT_EQ (events.front(), juce::String ("begin ") + name);
                EXPECT_EQ (events.back(), juce::String ("end ") + name);

                for (size_t i = 1; i + 1 < events.size(); ++i)
                    EXPECT_TRUE (events[i].startsWith (juce::String (name) + "=")) << events[i];
            }
        }

        window.clearContentComponent();
    }

    editor.reset();
    pumpMessages (50);
    plugin->releaseResources();
}

VORLA_FOR_EACH_FORMAT (PluginEditorInput);
