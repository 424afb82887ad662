// A test-only module of the effect: the library that the deliverables are
// made of, linked into a shared object of its own with the update feed pointed
// at a server that the test starts on this machine. It opens and closes the
// effect's editor the way a plug-in wrapper does, in two steps, so that the
// test can close it, release the effect and unload this module while the
// editor's update request is still open.

#include <JuceHeader.h>

#include "editor/VorlaZoralClipperEditor.h"
#include "update/VorlaRemoteVersion.h"

#include <cstdlib>
#include <memory>

// In place of the library's own: the test's server, which decides when the
// request ends (the time-outs are long enough never to end it first).
vorla::UpdateFeedRequest vorla::defaultUpdateFeedRequest()
{
    UpdateFeedRequest request;
    const char* url = std::getenv ("VORLA_PROBE_FEED_URL");
    request.feedUrl = juce::URL (url != nullptr ? juce::String (url) : juce::String ("http://127.0.0.1:9/"));
    request.connectionTimeoutMs = 120000;
    request.totalTimeoutMs = 120000;
    return request;
}

namespace
{
std::unique_ptr<juce::AudioProcessor> processor;
std::unique_ptr<juce::AudioProcessorEditor> editor;
} // namespace

#define VORLA_PROBE_EXPORT extern "C" __attribute__ ((visibility ("default")))

VORLA_PROBE_EXPORT int vorlaProbeOpenEditor();
VORLA_PROBE_EXPORT void vorlaProbeCloseEditor();

// Starts the module's framework, creates the effect and shows its editor on the
// screen; returns whether the editor went on to consider the day's check.
VORLA_PROBE_EXPORT int vorlaProbeOpenEditor()
{
    juce::initialiseJuce_GUI();
    processor.reset (createPluginFilter());
    editor.reset (processor->createEditorIfNeeded());

    auto* ours = dynamic_cast<VorlaZoralClipperEditor*> (editor.get());

    if (ours == nullptr)
        return 0;

    editor->addToDesktop (0);
    editor->setVisible (true);
    return ours->updateCheckConsidered ? 1 : 0;
}

// Closes the editor, releases the effect and shuts the module's framework down,
// as a wrapper does when its last instance goes.
VORLA_PROBE_EXPORT void vorlaProbeCloseEditor()
{
    if (editor != nullptr)
    {
        editor->removeFromDesktop();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    processor.reset();
    juce::shutdownJuce_GUI();
}
