/*
 * Tests of the band strip's four text fields (gain, Q, frequency, note), driven by synthetic
 * mouse, key and wheel events sent straight to each juce::TextEditor. Every test works on band 0,
 * which SetUp makes a Bell at 1000 Hz, +3 dB, Q 1.5. A HostEventRecorder on the processor captures
 * the begin/value/end sequence the host would see, so each test checks both the resulting
 * parameter value and that each edit arrives as one gesture touching only its own parameter. Tests
 * that need real keyboard focus put the panel on screen first and skip when there is no display.
 */
#include "eq/ValueEntry.h"
#include "tests/eq/EqPanelTestSupport.h"

#include <cmath>
#include <thread>

using namespace vorla::test;

namespace
{
// Default modifiers for presses and drags. shiftLeft adds Shift, which the scrub cases expect to
// give a finer step: 100 px up from +3 dB ends at +5 dB instead of +11 dB.
const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys shiftLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier };

// A panel on screen (so that its fields can take the keyboard focus) with
// band 0 a Bell at 1000 Hz, +3 dB, Q 1.5.
class EqStripTextEditorsTest : public EqPanelTest
{
protected:
    // Stays null until putOnScreen succeeds; it owns the desktop window that gives the panel a
    // peer and so lets its fields take the keyboard focus.
    std::unique_ptr<ScopedDesktopWindow> window;

    void SetUp() override
    {
        // The base SetUp runs first so the panel and processor exist before band 0 is set and
        // selected.
        EqPanelTest::SetUp();
        setBand (0, vorla::bandTypeBell, 1000.0f, 3.0f, 1.5f, 0);
        select (0);
    }

    // Returns false without a display, so the caller can skip. Returns true only if the window
    // actually reached the desktop.
    bool putOnScreen()
    {
        if (! hasDisplay())
            return false;

        window = std::make_unique<ScopedDesktopWindow> (*panel);
        // Lets the work queued by opening the window run before isOnDesktop is asked.
        settle();
        return window->isOnDesktop();
    }

    void TearDown() override
    {
        // The window wraps *panel, so it is destroyed before the panel it refers to.
        window.reset();
        panel.reset();
    }

    // A click as the framework delivers it: press, then release.
    static void click (juce::TextEditor& field)
    {
        // The same point is used as both the position and the press origin, so the click carries
        // no drag distance.
        const juce::Point<float> at (10.0f, 10.0f);
        field.mouseDown (mouseAt (field, at, at));
        // The release carries no modifiers because no button is held once it is let go.
        field.mouseUp (mouseAt (field, at, at, {}));
    }

    // A press soon after a click on a gain or Q field resets it: let that
    // window pass when a test clicks the same field again.
    static void waitOutResetWindow() { std::this_thread::sleep_for (std::chrono::milliseconds (260)); }

    static void type (juce::TextEditor& field, const juce::String& text)
    {
        // Each character is sent as a KeyPress with key code 0 and only its text character, so the
        // editor's own input filter decides what gets in (the "nan" case relies on that).
        for (auto c : text)
            field.keyPressed (juce::KeyPress (0, {}, c));
    }

    static void pressReturn (juce::TextEditor& field)
    {
        field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        settle(); // Return gives the focus away, then the field commits
        settle();
    }

    // A press at the top of the field, dragged up by `pixels`, released.
    static void scrub (juce::TextEditor& field, float pixels, juce::ModifierKeys mods = left)
    {
        // A positive `pixels` value moves up because screen y grows downward. The two drag steps,
        // halfway and then the full distance, are why the scrub cases expect exactly two value
        // events.
        const juce::Point<float> down (20.0f, 10.0f);
        field.mouseDown (mouseAt (field, down, down, mods));
        field.mouseDrag (mouseAt (field, down.translated (0.0f, -pixels * 0.5f), down, mods));
        field.mouseDrag (mouseAt (field, down.translated (0.0f, -pixels), down, mods));
        field.mouseUp (mouseAt (field, down.translated (0.0f, -pixels), down, {}));
    }
};
} // namespace

TEST_F (EqStripTextEditorsTest, TypedTextCommitsOnReturnInOneGestureAndBadTextChangesNothing)
{
    // Typed entries must commit on Return as one gesture on the edited parameter. Entries that
    // cannot be read change neither the value nor the host.
    if (! putOnScreen())
        GTEST_SKIP() << "needs an X display";

    struct Case
    {
        const char* field;
        const char* typed;
        const char* suffix;
        float expected; // NaN: unchanged
        const char* shown;
    };

    const auto unchanged = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range entries clamp: gain 30 shows 24.00, Q 0 becomes 0.050, 999999 Hz becomes 96000.
    // Frequency accepts a k suffix, a unit and a thousands comma. Unread note text leaves the
    // field showing B5, the note name for the starting 1000 Hz.
    const Case cases[] = {
        { "gain", "30", vorla::ids::bandGainDb, 24.0f, "24.00" },
        { "gain", "-5.5", vorla::ids::bandGainDb, -5.5f, "-5.50" },
        { "gain", "-", vorla::ids::bandGainDb, unchanged, "3.00" },
        { "gain", "", vorla::ids::bandGainDb, unchanged, "3.00" },
        { "gain", "nan", vorla::ids::bandGainDb, unchanged, "3.00" }, // letters never get in
        { "q", "100", vorla::ids::bandQ, 40.0f, "40.000" },
        { "q", "0", vorla::ids::bandQ, 0.05f, "0.050" },
        { "q", "+.", vorla::ids::bandQ, unchanged, "1.500" },
        { "freq", "2200", vorla::ids::bandFreqHz, 2200.0f, "2200.00" },
        { "freq", "2.2k", vorla::ids::bandFreqHz, 2200.0f, "2200.00" },
        { "freq", "2.2 kHz", vorla::ids::bandFreqHz, 2200.0f, "2200.00" },
        { "freq", "1,000", vorla::ids::bandFreqHz, 1000.0f, "1000.00" },
        { "freq", "999999", vorla::ids::bandFreqHz, 96000.0f, "96000.00" },
        { "freq", "0", vorla::ids::bandFreqHz, 1.0f, "1.00" },
        { "freq", "kHz", vorla::ids::bandFreqHz, unchanged, "1000.00" },
        { "note", "A4", vorla::ids::bandFreqHz, 440.0f, "A4" },
        { "note", "C#3 +12c", vorla::ids::bandFreqHz, 139.0f, "C#3" },
        { "note", "hello", vorla::ids::bandFreqHz, unchanged, "B5" },
        { "note", "C#", vorla::ids::bandFreqHz, unchanged, "B5" },
        { "note", "G10", vorla::ids::bandFreqHz, unchanged, "B5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.field) + " '" + c.typed + "'");
        // Each case restores the band, because the previous case may have changed it.
        setBand (0, vorla::bandTypeBell, 1000.0f, 3.0f, 1.5f, 0);
        settle();

        // A press soon after a click on a gain or Q field resets it, so this case waits before
        // clicking. The frequency and note fields skip the wait.
        if (juce::String (c.suffix) != vorla::ids::bandFreqHz)
            waitOutResetWindow();

        const auto before = value (0, c.suffix);

        const juce::String field (c.field);
        // The getters are cast to the common juce::TextEditor base so a single conditional
        // expression can pick one of them.
        juce::TextEditor& editor = field == "gain" ? (juce::TextEditor&) panel->getGainEditor()
                                 : field == "q"    ? (juce::TextEditor&) panel->getQEditor()
                                 : field == "freq" ? (juce::TextEditor&) panel->getFreqEditor()
                                                   : (juce::TextEditor&) panel->getNoteEditor();

        // Recording starts only after the band is restored, so only this case's edit is counted.
        HostEventRecorder host (processor);
        click (editor);
        ASSERT_TRUE (editor.hasKeyboardFocus (true));
        EXPECT_TRUE (editor.isEmpty()) << "a click empties the field for typing";
        type (editor, c.typed);
        pressReturn (editor);

        EXPECT_FALSE (editor.hasKeyboardFocus (true));
        const auto after = value (0, c.suffix);
        // Whatever was typed, the parameter must never be left non-finite.
        ASSERT_TRUE (std::isfinite (after));

        if (std::isnan (c.expected))
        {
            EXPECT_EQ (after, before);
            // Rejected text must leave the host with no gesture at all, not even an empty one.
            EXPECT_TRUE (host.all().empty());
        }
        else
        {
            EXPECT_NEAR (after, c.expected, 1e-4f);
            EXPECT_EQ (host.of (id (0, c.suffix)), oneGesture());
            // Only the edited parameter may be touched.
            EXPECT_EQ (host.touchedIds(), juce::StringArray (id (0, c.suffix)));
        }

        // Gain is shown with two decimals, Q with three, frequency with two, and the note field
        // with a note name.
        EXPECT_EQ (editor.getText(), c.shown);
    }
}

TEST_F (EqStripTextEditorsTest, FocusedFieldKeepsItsTextUntilItCommits)
{
    if (! putOnScreen())
        GTEST_SKIP() << "needs an X display";

    auto& freq = panel->getFreqEditor();
    click (freq);
    type (freq, "123");

    // Simulates host automation to 5000 Hz from another thread while the frequency field holds
    // uncommitted typed text.
    std::thread host ([this] { setPlainValue (band (0, vorla::ids::bandFreqHz), 5000.0f); });
    host.join();
    settle();
    // The focused field keeps the user's text, while the note field still follows the new value.
    EXPECT_EQ (freq.getText(), "123");
    EXPECT_EQ (panel->getNoteEditor().getText(), frequencyToNoteName (5000.0f));

    // The focus taken from elsewhere in the window commits the typed text.
    dismissEqTextEditFocus (*panel);
    settle();
    // The commit replaces the host's 5000 Hz with the typed 123.
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 123.0f);
    EXPECT_EQ (freq.getText(), "123.00");

    // A component of another window takes no focus from this one.
    juce::Component elsewhere;
    // This component has no parent and sits in no window.
    elsewhere.setSize (50, 50);
    click (panel->getGainEditor());
    type (panel->getGainEditor(), "5");
    dismissEqTextEditFocus (elsewhere);
    settle();
    // Focus stays on the gain field and nothing is committed yet.
    EXPECT_TRUE (panel->getGainEditor().hasKeyboardFocus (true));
    EXPECT_EQ (value (0, vorla::ids::bandGainDb), 3.0f);
    // The type combo lives in the panel's own window, so taking focus there commits the typed 5.
    dismissEqTextEditFocus (panel->getTypeCombo());
    settle();
    EXPECT_EQ (value (0, vorla::ids::bandGainDb), 5.0f);
}

TEST_F (EqStripTextEditorsTest, VerticalScrubWritesOneGestureFromPressToRelease)
{
    struct Case
    {
        const char* what;
        int field; // 0 gain, 1 Q, 2 frequency, 3 note
        int type, slope;
        float startValue, pixels;
        juce::ModifierKeys mods;
        const char* suffix;
        float expected;
    };

    // From +3 dB, gain scrubbed 100 px up ends at 11 dB, or at 5 dB with Shift. 400 px down would
    // pass the bottom of the range and stops at -24 dB. Q goes from 1.5 to 2.5 over 40 px,
    // frequency from 1000 Hz to 1220 Hz over 100 px, and the note field from 440 Hz to 740 Hz over
    // 20 px.
    const Case cases[] = {
        { "gain 100 px up", 0, vorla::bandTypeBell, 0, 3.0f, 100.0f, left, vorla::ids::bandGainDb, 11.0f },
        { "gain with Shift", 0, vorla::bandTypeBell, 0, 3.0f, 100.0f, shiftLeft, vorla::ids::bandGainDb, 5.0f },
        { "gain down past the range", 0, vorla::bandTypeBell, 0, 3.0f, -400.0f, left, vorla::ids::bandGainDb, -24.0f },
        { "Q 40 px up", 1, vorla::bandTypeBell, 0, 1.5f, 40.0f, left, vorla::ids::bandQ, 2.5f },
        { "frequency 100 px up", 2, vorla::bandTypeBell, 0, 1000.0f, 100.0f, left, vorla::ids::bandFreqHz, 1220.0f },
        { "note 20 px up from A4", 3, vorla::bandTypeBell, 0, 440.0f, 20.0f, left, vorla::ids::bandFreqHz, 740.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto isFreq = juce::String (c.suffix) == vorla::ids::bandFreqHz;
        // startValue goes into whichever of frequency, gain or Q the case scrubs. The other two
        // fall back to 1000 Hz, 0 dB and Q 1.5.
        setBand (0, c.type, isFreq ? c.startValue : 1000.0f, c.field == 0 ? c.startValue : 0.0f,
                 c.field == 1 ? c.startValue : 1.5f, c.slope);
        select (0);

        // The order matches the field codes 0 to 3 in Case.
        juce::TextEditor* fields[] = { &panel->getGainEditor(), &panel->getQEditor(), &panel->getFreqEditor(), &panel->getNoteEditor() };
        HostEventRecorder host (processor);
        scrub (*fields[c.field], c.pixels, c.mods);

        EXPECT_NEAR (value (0, c.suffix), c.expected, 1e-3f);
        // The press alone writes nothing and the release adds no value: one begin, one value per
        // drag step, then end.
        EXPECT_EQ (host.of (id (0, c.suffix)), (std::vector<juce::String> { "begin", "value", "value", "end" }));
        EXPECT_EQ (host.touchedIds(), juce::StringArray (id (0, c.suffix)));
    }

    // The last case left the band at 740 Hz, which the note field shows as F#5.
    EXPECT_EQ (panel->getNoteEditor().getText(), "F#5");

    // A field emptied by a click scrubs from the band's value.
    setBand (0, vorla::bandTypeBell, 1000.0f, 3.0f, 1.5f, 0);
    select (0);
    // The click empties the gain field, and the wait keeps the scrub's press from counting as a
    // reset.
    click (panel->getGainEditor());
    waitOutResetWindow();
    scrub (panel->getGainEditor(), 25.0f);
    // 25 px up from the band's +3 dB gives 5 dB, so the empty text is not taken as the starting
    // point.
    EXPECT_NEAR (value (0, vorla::ids::bandGainDb), 5.0f, 1e-3f);

    // A 3 px movement is a click, and a first-order pass band has no Q to scrub.
    setBand (0, vorla::bandTypeLowPass, 1000.0f, 0.0f, 1.5f, 0);
    select (0);
    HostEventRecorder host (processor);
    // A 3 px drag counts as a click and writes no value.
    scrub (panel->getGainEditor(), 3.0f);
    scrub (panel->getQEditor(), 50.0f);
    EXPECT_TRUE (host.all().empty());
}

TEST_F (EqStripTextEditorsTest, ResetsWriteTheirDefaultInOneGesture)
{
    const juce::Point<float> at (10.0f, 10.0f);

    HostEventRecorder host (processor);
    // A press with click count 2 resets gain to 0 dB in one gesture.
    panel->getGainEditor().mouseDown (mouseAt (panel->getGainEditor(), at, at, left, 2));
    EXPECT_EQ (value (0, vorla::ids::bandGainDb), 0.0f);
    EXPECT_EQ (panel->getGainEditor().getText(), "0.00");
    EXPECT_EQ (host.of (id (0, vorla::ids::bandGainDb)), oneGesture());

    panel->getQEditor().mouseDown (mouseAt (panel->getQEditor(), at, at, left, 2));
    // Q resets to 0.707.
    EXPECT_NEAR (value (0, vorla::ids::bandQ), 0.707f, 1e-6f);
    EXPECT_EQ (panel->getQEditor().getText(), "0.707");
    EXPECT_EQ (host.of (id (0, vorla::ids::bandQ)), oneGesture());

    // Moving the frequency to 440 Hz makes the reset to 1000 Hz visible. The earlier events are
    // cleared.
    setBand (0, vorla::bandTypeBell, 440.0f, 3.0f, 1.5f, 0);
    host.clear();
    // Frequency resets through mouseDoubleClick, not through a press with click count 2.
    panel->getFreqEditor().mouseDoubleClick (mouseAt (panel->getFreqEditor(), at, at, left, 2));
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 1000.0f);
    EXPECT_EQ (host.of (id (0, vorla::ids::bandFreqHz)), oneGesture());

    // A press after the reset window empties the field for typing instead.
    auto& q = panel->getQEditor();
    q.mouseDown (mouseAt (q, at, at));
    q.mouseUp (mouseAt (q, at, at, {}));
    waitOutResetWindow();
    host.clear();
    // Text is put back, so an empty field afterwards proves that the late press emptied it.
    q.setText ("0.707");
    q.mouseDown (mouseAt (q, at, at));
    EXPECT_TRUE (q.isEmpty());
    EXPECT_TRUE (host.all().empty());
}

TEST_F (EqStripTextEditorsTest, NoteDoubleClickSnapsTheBandToTheNearestNote)
{
    if (! putOnScreen())
        GTEST_SKIP() << "needs an X display";

    auto& note = panel->getNoteEditor();
    const juce::Point<float> at (10.0f, 10.0f);
    click (note);
    // "x" is not a note name, so the double-click below must discard it rather than commit it.
    type (note, "x");

    HostEventRecorder host (processor);
    note.mouseDoubleClick (mouseAt (note, at, at, left, 2));
    // The field shows B5 at once, before the queued write has settled.
    EXPECT_EQ (note.getText(), "B5");
    settle();

    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 988.0f); // 987.77 Hz on the parameter's 1 Hz grid
    EXPECT_EQ (host.of (id (0, vorla::ids::bandFreqHz)), oneGesture());
    EXPECT_EQ (note.getText(), "B5");
}

TEST_F (EqStripTextEditorsTest, WheelStepsWriteOneGestureEach)
{
    // Wheel steps that come after a pause are the fine ones these cases check.
    const auto pauseForFineSteps = [] { std::this_thread::sleep_for (std::chrono::milliseconds (600)); };
    auto& note = panel->getNoteEditor();
    auto& freq = panel->getFreqEditor();
    auto& gain = panel->getGainEditor();

    // After a pause a wheel step down on the note moves one semitone up.
    setBand (0, vorla::bandTypeBell, 440.0f, 3.0f, 1.5f, 0);
    select (0);
    HostEventRecorder host (processor);
    pauseForFineSteps();
    // A negative delta raises the note one semitone: 440 Hz becomes 466 Hz, shown as A#4.
    note.mouseWheelMove (makeMouseEvent (note), makeWheel (-1.0f));
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 466.0f);
    EXPECT_EQ (note.getText(), "A#4");
    EXPECT_EQ (host.of (id (0, vorla::ids::bandFreqHz)), oneGesture());

    // Near the middle of the range the frequency still moves by 1 Hz.
    setBand (0, vorla::bandTypeBell, 310.0f, 3.0f, 1.5f, 0);
    select (0);
    pauseForFineSteps();
    // At 310 Hz a fine step is still 1 Hz: down to 311 Hz, then back up to 310 Hz.
    freq.mouseWheelMove (makeMouseEvent (freq), makeWheel (-1.0f));
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 311.0f);
    pauseForFineSteps();
    freq.mouseWheelMove (makeMouseEvent (freq), makeWheel (1.0f));
    EXPECT_EQ (value (0, vorla::ids::bandFreqHz), 310.0f);

    // Wheel up lowers the gain, wheel down raises it, within the step limits;
    // a field emptied by a click steps from the band's value.
    click (gain);
    ASSERT_TRUE (gain.isEmpty());
    host.clear();
    // A positive delta lowers gain, by at most 0.86 dB per step.
    gain.mouseWheelMove (makeMouseEvent (gain), makeWheel (1.0f));
    const auto lowered = value (0, vorla::ids::bandGainDb);
    EXPECT_LT (lowered, 3.0f);
    EXPECT_GE (lowered, 3.0f - 0.86f);
    gain.mouseWheelMove (makeMouseEvent (gain), makeWheel (-1.0f));
    EXPECT_GT (value (0, vorla::ids::bandGainDb), lowered);
    // Each wheel step is a separate begin/value/end gesture.
    EXPECT_EQ (host.of (id (0, vorla::ids::bandGainDb)), (std::vector<juce::String> { "begin", "value", "end", "begin", "value", "end" }));

    // Q steps on a log scale and stays in its range.
    for (int i = 0; i < 200; ++i)
        panel->getQEditor().mouseWheelMove (makeMouseEvent (panel->getQEditor()), makeWheel (-1.0f));

    // Two hundred steps up leave Q clamped at its maximum of 40.
    EXPECT_EQ (value (0, vorla::ids::bandQ), 40.0f);

    // No delta: nothing at all.
    host.clear();
    // A zero delta must not open an empty gesture.
    gain.mouseWheelMove (makeMouseEvent (gain), makeWheel (0.0f));
    EXPECT_TRUE (host.all().empty());
}

TEST_F (EqStripTextEditorsTest, DestroyingThePanelEndsAnOpenScrubGesture)
{
    auto& gain = panel->getGainEditor();
    const juce::Point<float> down (20.0f, 10.0f);
    HostEventRecorder host (processor);

    // Press and drag open a scrub gesture with one value, and no release follows.
    gain.mouseDown (mouseAt (gain, down, down));
    gain.mouseDrag (mouseAt (gain, down.translated (0.0f, -30.0f), down));
    ASSERT_TRUE (gain.isScrubGestureOpen());

    panel.reset();
    // Destroying the panel still sends the host the missing end.
    EXPECT_EQ (host.of (id (0, vorla::ids::bandGainDb)), (std::vector<juce::String> { "begin", "value", "end" }));
}
