#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace
{
// Everything the loaded plug-ins write under the user's folders (settings files,
// caches) goes to a scratch home that is removed when the tests end, and no
// plug-in installed for the real user (~/.lv2, ~/.vst3) is seen by the host.
class ScratchHome
{
public:
    ScratchHome()
    {
        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/vorla-host-home-XXXXXX";

        if (char* made = ::mkdtemp (pattern.data()))
        {
            path = made;
            ::setenv ("HOME", path.c_str(), 1);
            ::setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
            ::setenv ("XDG_CACHE_HOME", (path + "/.cache").c_str(), 1);
            ::setenv ("XDG_DATA_HOME", (path + "/.local/share").c_str(), 1);
        }

        // Hosts search LV2_PATH and VST3 folders of their own; the tests name the bundles directly.
        ::unsetenv ("LV2_PATH");
    }

    ~ScratchHome()
    {
        if (! path.empty())
            juce::File (path).deleteRecursively();
    }

private:
    std::string path;
};

// JUCE installs its X error handlers (which log and carry on) only inside a
// JUCEApplication; a bare host like this one gets Xlib's default handler,
// which ends the process on the first harmless error, e.g. a window property
// naming an atom that a server without a window manager has never seen.
// Host applications set their own handler; so does this one.
int reportXError (Display* display, XErrorEvent* event)
{
    static int reported = 0;

    if (reported++ < 3)
    {
        char text[128] = {};
        XGetErrorText (display, event->error_code, text, sizeof (text));
        std::fprintf (stderr, "X error ignored: %s (request %d)\n", text, (int) event->request_code);
    }

    return 0;
}

// JUCE's message manager must exist before any plug-in is loaded.
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main (int argc, char** argv)
{
    ScratchHome home;
    XInitThreads();
    XSetErrorHandler (reportXError);
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
