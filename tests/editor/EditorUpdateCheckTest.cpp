// The editor's part of the daily update check: when it asks, what it shows,
// what it stores. The request itself is replaced by one that only records the
// callback, so that each test decides when and what the answer is.

#include "editor/VorlaZoralClipperEditor.h"

#include "engine/VorlaZoralClipperProcessor.h"
#include "tests/support/EditorRenderer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateCheckSettings.h"

#include <gtest/gtest.h>

using namespace vorla::test;

namespace
{
class EditorUpdateCheck : public ScratchSettingsHome
{
protected:
    void SetUp() override
    {
        ScratchSettingsHome::SetUp();

        if (! hasDisplay())
            GTEST_SKIP() << "no display";
    }

    struct OpenEditor
    {
        std::unique_ptr<VorlaZoralClipperEditor> editor;
        std::unique_ptr<ScopedDesktopWindow> window;

        void close()
        {
            window.reset();
            editor.reset();
        }
    };

    // An editor as a host opens it: built, then put on the screen.
    OpenEditor open()
    {
        OpenEditor e;
        e.editor = std::make_unique<VorlaZoralClipperEditor> (processor);
        e.editor->launchUpdateCheck = [this] (std::function<void (bool)> onResult)
        {
            pending.push_back (std::move (onResult));
            return true;
        };
        e.window = std::make_unique<ScopedDesktopWindow> (*e.editor);
        EXPECT_TRUE (e.window->isOnDesktop());
        return e;
    }

    // The answer of a started request arriving on the message thread.
    void answer (size_t request, bool newer)
    {
        auto callback = pending.at (request);
        juce::MessageManager::callAsync ([callback, newer] { callback (newer); });
        runMessageLoopFor (30);
    }

    VorlaZoralClipperProcessor processor;
    std::vector<std::function<void (bool)>> pending;
    const juce::String today = vorla::todayString();
};
} // namespace

TEST_F (EditorUpdateCheck, FirstEditorOfTheDayAsksOnceAndShowsTheAnswer)
{
    auto first = open();
    ASSERT_EQ (pending.size(), 1u);
    EXPECT_FALSE (first.editor->updatePill.isVisible());
    EXPECT_EQ (storedValues()["lastUpdateCheckDay"], today);

    // The timer and further hierarchy changes do not ask again.
    first.editor->timerCallback();
    first.editor->setVisible (false);
    first.editor->setVisible (true);
    EXPECT_EQ (pending.size(), 1u);

    answer (0, true);
    EXPECT_TRUE (first.editor->updatePill.isVisible());
    EXPECT_FALSE (first.editor->updatePill.getBounds().isEmpty()) << "laid out at once";
    EXPECT_EQ (storedValues()["lastUpdateCheckNewer"], "1");
    EXPECT_EQ (storedValues()["lastUpdateCheckLocalVersion"], "1.0.55");
    first.close();

    // Reopened the same day: the stored answer, no request.
    auto again = open();
    EXPECT_EQ (pending.size(), 1u);
    EXPECT_TRUE (again.editor->updatePill.isVisible());
    EXPECT_FALSE (again.editor->updatePill.getBounds().isEmpty());
}

TEST_F (EditorUpdateCheck, AFailedOrOlderAnswerHidesThePillForTheDay)
{
    writeStored ("2000-01-01", "1", "1.0.55");

    auto e = open();
    ASSERT_EQ (pending.size(), 1u);
    EXPECT_FALSE (e.editor->updatePill.isVisible()) << "yesterday's answer is not shown";

    answer (0, false);
    EXPECT_FALSE (e.editor->updatePill.isVisible());
    EXPECT_TRUE (e.editor->updatePill.getBounds().isEmpty());
    EXPECT_EQ (storedValues()["lastUpdateCheckNewer"], "0");
}

TEST_F (EditorUpdateCheck, AnEditorClosedBeforeTheAnswerDropsIt)
{
    auto e = open();
    ASSERT_EQ (pending.size(), 1u);
    e.close();

    answer (0, true);
    EXPECT_FALSE (storedValues().containsKey ("lastUpdateCheckNewer")) << "nothing saved";
    EXPECT_EQ (storedValues()["lastUpdateCheckDay"], today);

    // No further request today, and the pill stays hidden.
    auto again = open();
    EXPECT_EQ (pending.size(), 1u);
    EXPECT_FALSE (again.editor->updatePill.isVisible());
}

TEST_F (EditorUpdateCheck, TwoEditorsTheSameDayMakeOneRequestAndOnlyTheFirstShowsItsAnswer)
{
    auto first = open();
    auto second = open();
    ASSERT_EQ (pending.size(), 1u);

    answer (0, true);
    EXPECT_TRUE (first.editor->updatePill.isVisible());
    EXPECT_FALSE (second.editor->updatePill.isVisible());

    second.close();
    auto third = open();
    EXPECT_TRUE (third.editor->updatePill.isVisible());
    EXPECT_EQ (pending.size(), 1u);
}

TEST_F (EditorUpdateCheck, AnEditorThatIsOnlyBuiltNeverAsksNorWrites)
{
    // As the build's LV2 helper does it: built, never shown, deleted.
    {
        VorlaZoralClipperEditor editor (processor);
        editor.launchUpdateCheck = [this] (std::function<void (bool)> onResult)
        {
            pending.push_back (std::move (onResult));
            return true;
        };
        editor.timerCallback();
        juce::Component parent;
        parent.addAndMakeVisible (editor);
        parent.removeChildComponent (&editor);
    }

    EXPECT_TRUE (pending.empty());
    EXPECT_FALSE (vorla::updateCheckSettingsFile().exists());
}

TEST_F (EditorUpdateCheck, TheRealRequestOfATestProgramNeverLeavesThisMachine)
{
    // Without a replaced launcher the editor starts the real worker, which in a
    // test program asks a closed port on 127.0.0.1: it answers "not newer".
    VorlaZoralClipperEditor editor (processor);
    ScopedDesktopWindow window (editor);

    for (int i = 0; i < 300 && ! storedValues().containsKey ("lastUpdateCheckNewer"); ++i)
        runMessageLoopFor (20);

    EXPECT_EQ (storedValues()["lastUpdateCheckNewer"], "0");
    EXPECT_FALSE (editor.updatePill.isVisible());
}
