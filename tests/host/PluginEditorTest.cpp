// The plug-in's editor as a host shows it: created on the message thread,
// put into a window on the desktop, closed and deleted, and opened again.
// Nothing here depends on what the editor shows.

#include "HostFixture.h"
#include "OfflineGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

using namespace vorlahost;

namespace
{
class PluginEditor : public EachFormat {};

// A window whose close button does nothing, so it stays open until it goes out of scope.
class HostWindow : public juce::DocumentWindow
{
public:
    // The arguments give the window a black background, no title-bar buttons, and put it straight
    // on the desktop.
    HostWindow() : juce::DocumentWindow ("Vorla host test", juce::Colours::black, 0, true) {}
    void closeButtonPressed() override {}
};

// Only a missing editor returns false; failed expectations are recorded but still return true, so
// the caller can open the editor a second time.
bool showAndClose (juce::AudioPluginInstance& instance)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
    {
        ADD_FAILURE() << "no editor";
        return false;
    }

    EXPECT_EQ (instance.getActiveEditor(), editor.get());

    {
        HostWindow window;
        // The window does not own the editor, which stays with the unique_ptr; true makes the
        // window follow the editor's size.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        window.toFront (false);
        // Runs the message loop so the window gets a peer and the editor its bounds before the
        // checks below.
        pumpMessages (300);

        EXPECT_TRUE (editor->isShowing());
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        EXPECT_NE (window.getPeer(), nullptr);

        // Audio keeps running while the editor is open.
        processInBlocks (instance, makeTestSignal (2, 4 * testBlockSize, 0.5f));
        pumpMessages (100);

        // Removes the editor before the window is destroyed, so the window lets go of it first.
        window.clearContentComponent();
    }

    editor.reset();
    pumpMessages (50);
    EXPECT_EQ (instance.getActiveEditor(), nullptr);
    return true;
}
} // namespace

TEST_P (PluginEditor, OpensInAWindowAndClosesAgain)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run the host tests under an X server (scripts/with-x-server.sh)";
    ASSERT_TRUE (onlyLoopbackNetwork()) << offlineGuardMessage();

    auto plugin = load();
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (testSampleRate, testBlockSize);

    ASSERT_TRUE (showAndClose (*plugin));
    // A second opening only works if createEditorIfNeeded builds a fresh editor after the first
    // one was deleted.
    ASSERT_TRUE (showAndClose (*plugin)) << "second opening";

    plugin->releaseResources();
}

TEST_P (PluginEditor, InstanceCanBeReleasedRightAfterTheEditorCloses)
{
    ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr)
        << "no display: run the host tests under an X server (scripts/with-x-server.sh)";
    ASSERT_TRUE (onlyLoopbackNetwork()) << offlineGuardMessage();

    auto plugin = load();
    ASSERT_TRUE (plugin);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        HostWindow window;
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pumpMessages (100);
        window.clearContentComponent();
    }

    // The instance is destroyed right after the window; the pumpMessages that follows runs any
    // messages still queued.
    plugin.instance.reset();
    pumpMessages (100);
}

VORLA_FOR_EACH_FORMAT (PluginEditor);
