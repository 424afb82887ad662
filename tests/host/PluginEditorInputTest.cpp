// The plug-in's editor driven with the X pointer: a click on the "Saturation"
// tab and a drag of the pad's node, a double-click and a drag on an EQ graph,
// and the wheel over the EQ choice boxes must reach the host as parameter
// changes, inside change gestures where the format reports them (JUCE's LV2
// hosting reports none, so there only the values are checked).

#include "EditorInputFixture.h"

using namespace vorlahost;

TEST_P (PluginEditorInput, SaturationTabClickAndPadDragReachTheHost)
{
    auto* tab = findParameter (*plugin, "EQ tab");
    auto* padX = findParameter (*plugin, "Saturation X");
    auto* padY = findParameter (*plugin, "Saturation Y");
    ASSERT_NE (tab, nullptr);
    ASSERT_NE (padX, nullptr);
    ASSERT_NE (padY, nullptr);
    ASSERT_EQ (tabIndexOf (*tab), 0);

    ASSERT_NO_FATAL_FAILURE (openEditor());

    HostEvents host (*plugin);

    const auto clickAt = [&] (juce::Point<int> local)
    {
        click (origin + local);
        settleUntil (*plugin, [&] { return tabIndexOf (*tab) != 0; }, 2000);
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
    drag (origin + padPoint (0.25f, 0.75f), origin + padPoint (0.8f, 0.3f));
    waitUntil ([&]
               {
                   return std::abs (padX->getValue() - 0.8f) < 0.01f && std::abs (padY->getValue() - 0.3f) < 0.01f
                       && (isLv2() || (gestureEnded (host, "Saturation X") && gestureEnded (host, "Saturation Y")));
               });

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
}

// The "Input" EQ page (the first tab): a double-click on the plot adds a band,
// a drag of its node moves its frequency and gain; the host sees both.
TEST_P (PluginEditorInput, EqGraphAddAndDragReachTheHost)
{
    const juce::String band ("Input band 1");
    auto* tab = findParameter (*plugin, "EQ tab");
    auto* type = findParameter (*plugin, band + " type");
    auto* freq = findParameter (*plugin, band + " Freq");
    auto* gain = findParameter (*plugin, band + " dB");
    ASSERT_NE (tab, nullptr);
    ASSERT_NE (type, nullptr);
    ASSERT_NE (freq, nullptr);
    ASSERT_NE (gain, nullptr);
    ASSERT_EQ (tabIndexOf (*tab), 0);
    const auto startFreq = freq->getValue();

    ASSERT_NO_FATAL_FAILURE (openEditor());

    HostEvents host (*plugin);

    const auto plot = graphPlot();
    const juce::Point<int> addAt { plot.getX() + plot.getWidth() / 2, plot.getY() + plot.getHeight() * 3 / 10 };

    // Two quick clicks at one spot: a bell in the first free band, at 0 dB.
    pointer->moveTo (origin + addAt);
    pumpMessages (30);

    pointer->doubleClick();

    const char* const addedSuffixes[] = { " type", " Freq", " bypass", " dB", " Q", " LP/HP slope" };
    waitUntil ([&]
               {
                   if (std::abs (gain->getValue() - 0.5f) >= 0.001f || freq->getValue() == startFreq)
                       return false;

                   for (const char* suffix : addedSuffixes)
                       if (! isLv2() && ! gestureEnded (host, band + suffix))
                           return false;

                   return true;
               });
    pumpMessages (700); // the next press is a click of its own

    EXPECT_EQ (juce::roundToInt (type->getValue() * 6.0f), 0);
    EXPECT_NEAR (gain->getValue(), 0.5f, 0.001f);
    EXPECT_NE (freq->getValue(), startFreq);

    if (! isLv2())
        for (const char* suffix : addedSuffixes)
        {
            const auto events = host.of (band + suffix);
            ASSERT_EQ (events.size(), 3u) << suffix;
            EXPECT_EQ (events.front(), "begin " + band + suffix);
            EXPECT_EQ (events.back(), "end " + band + suffix);
        }

    // Drag the node (on the 0 dB line) 40 px right and 60 px up.
    host.clear();
    const auto addedFreq = freq->getValue();
    const juce::Point<int> node { addAt.x, plot.getY() + plot.getHeight() / 2 };
    drag (origin + node, origin + node + juce::Point<int> (40, -60));

    // 60 px of a plot of h px is 60 x 24 / h dB (the visible range is 24 dB).
    const auto expectedDb = 60.0f * 24.0f / (float) plot.getHeight();
    waitUntil ([&]
               {
                   return std::abs (gain->getValue() * 48.0f - 24.0f - expectedDb) < 0.1f && freq->getValue() > addedFreq
                       && (isLv2() || (gestureEnded (host, band + " Freq") && gestureEnded (host, band + " dB")));
               });
    EXPECT_NEAR (gain->getValue() * 48.0f - 24.0f, expectedDb, 0.1f);
    EXPECT_GT (freq->getValue(), addedFreq);

    if (! isLv2())
        for (const char* suffix : { " Freq", " dB" })
        {
            SCOPED_TRACE (suffix);
            const auto events = host.of (band + suffix);
            ASSERT_GE (events.size(), 3u);
            EXPECT_EQ (events.front(), "begin " + band + suffix);
            EXPECT_EQ (events.back(), "end " + band + suffix);

            for (size_t i = 1; i + 1 < events.size(); ++i)
                EXPECT_TRUE (events[i].startsWith (band + suffix + "=")) << events[i];
        }
}

// The choice boxes of the "Input" page's band row: one wheel notch moves one
// entry, whether it is turned over the box's text or over its arrow.
TEST_P (PluginEditorInput, OneWheelNotchOverAChoiceBoxMovesOneEntry)
{
    // The page shows the first band; as a low-pass band its row has both boxes.
    const juce::String band ("Input band 1");
    auto* tab = findParameter (*plugin, "EQ tab");
    auto* type = findParameter (*plugin, band + " type");
    auto* slope = findParameter (*plugin, band + " LP/HP slope");
    ASSERT_NE (tab, nullptr);
    ASSERT_NE (type, nullptr);
    ASSERT_NE (slope, nullptr);
    ASSERT_EQ (tabIndexOf (*tab), 0);

    const auto typeIndex = [type] { return juce::roundToInt (type->getValue() * 6.0f); };
    const auto slopeIndex = [slope] { return juce::roundToInt (slope->getValue() * 7.0f); };
    type->setValueNotifyingHost (3.0f / 6.0f);  // "Low-pass"
    slope->setValueNotifyingHost (2.0f / 7.0f); // "18 dB/oct"
    settle (*plugin);

    ASSERT_NO_FATAL_FAILURE (openEditor());

    HostEvents host (*plugin);

    ASSERT_EQ (typeIndex(), 3);
    ASSERT_EQ (slopeIndex(), 2);

    // The boxes of the band row are 23 px high, 32 px above the page's
    // bottom: the type box first (118 px, 8 px in), the slope box last
    // (86 px, 16 px from the right). A box's text fills all but its right
    // 30 px, where the arrow is.
    const int rowTop = pageTop + pageHeight - 32;
    const juce::Rectangle<int> typeBox { pageLeft + 8, rowTop, 118, 23 };
    const juce::Rectangle<int> slopeBox { pageLeft + pageWidth - 16 - 86, rowTop, 86, 23 };
    const auto overText = [] (juce::Rectangle<int> box) { return juce::Point<int> (box.getX() + (box.getWidth() - 30) / 2, box.getCentreY()); };
    const auto overArrow = [] (juce::Rectangle<int> box) { return juce::Point<int> (box.getRight() - 15, box.getCentreY()); };

    struct Step
    {
        const char* what;
        bool onTypeBox;
        juce::Point<int> at;
        bool up;
        int expectedType, expectedSlope;
    };

    const Step steps[] = {
        { "type box text, down", true, overText (typeBox), false, 4, 2 },
        { "type box arrow, up", true, overArrow (typeBox), true, 3, 2 },
        { "type box text, up", true, overText (typeBox), true, 2, 2 },
        { "type box arrow, down", true, overArrow (typeBox), false, 3, 2 },
        { "slope box text, down", false, overText (slopeBox), false, 3, 3 },
        { "slope box arrow, up", false, overArrow (slopeBox), true, 3, 2 },
        { "slope box text, up", false, overText (slopeBox), true, 3, 1 },
        { "slope box arrow, down", false, overArrow (slopeBox), false, 3, 2 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        host.clear();
        pointer->moveTo (origin + step.at);
        pumpMessages (30);
        pointer->wheelNotch (step.up);
        const auto name = band + (step.onTypeBox ? " type" : " LP/HP slope");
        waitUntil ([&]
                   {
                       return typeIndex() == step.expectedType && slopeIndex() == step.expectedSlope
                           && (isLv2() || gestureEnded (host, name));
                   });

        EXPECT_EQ (typeIndex(), step.expectedType);
        EXPECT_EQ (slopeIndex(), step.expectedSlope);

        if (! isLv2())
        {
            const auto events = host.of (name);
            ASSERT_EQ (events.size(), 3u) << name;
            EXPECT_EQ (events.front(), "begin " + name);
            EXPECT_EQ (events.back(), "end " + name);
        }
    }
}

VORLA_FOR_EACH_FORMAT (PluginEditorInput);
