#include "support/EditorRenderer.h"

#include <cstdlib>
#include <dlfcn.h>

// The framework's own step of its message loop on Linux: dispatches one
// pending message, or returns false at once when none is waiting.
namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vorla::test
{
namespace
{
// A bare virtual X server has no window manager, so the window-manager atoms
// that the framework only looks up (never creates) are missing and putting a
// window on the desktop fails. Create them once, before the framework opens
// its display, on a connection kept open so the server never resets them.
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (! hasDisplay())
            return;

        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);

        auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                      "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                      "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS" })
                internAtom (display, name, 0);
    }

    void* display = nullptr; // stays open for the life of the process
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace

juce::File testOutputDirectory()
{
#ifdef VORLA_TEST_OUTPUT_DIR
    juce::File dir (VORLA_TEST_OUTPUT_DIR);
#else
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vorla-test-output");
#endif
    dir.createDirectory();
    return dir;
}

bool hasDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    // On a busy machine the time can run out before anything is dispatched:
    // what is queued by now is delivered all the same (bounded, so that
    // callbacks that keep posting one another cannot hang a test).
    for (int round = 0; round < 10000; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        runMessageLoopFor (10);
    }

    return true;
}

juce::Image renderComponent (juce::Component& component, float scale, juce::Colour background)
{
    auto snapshot = component.createComponentSnapshot (component.getLocalBounds(), true, scale);

    if (background.isTransparent())
        return snapshot;

    juce::Image image (juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (background);
    g.drawImageAt (snapshot, 0, 0);
    return image;
}

juce::File writePng (const juce::Image& image, const juce::String& fileName)
{
    auto file = testOutputDirectory().getChildFile (fileName.endsWithIgnoreCase (".png") ? fileName : fileName + ".png");
    file.deleteFile();

    juce::FileOutputStream stream (file);

    if (stream.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, stream);
    }

    return file;
}

juce::File renderToPng (juce::Component& component, const juce::String& fileName, float scale, juce::Colour background)
{
    return writePng (renderComponent (component, scale, background), fileName);
}

ScopedDesktopWindow::ScopedDesktopWindow (juce::Component& c) : component (c)
{
    if (! hasDisplay())
        return;

    component.setTopLeftPosition (40, 40);
    component.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    component.setVisible (true);
    onDesktop = component.isOnDesktop();
}

ScopedDesktopWindow::~ScopedDesktopWindow()
{
    if (onDesktop)
        component.removeFromDesktop();
}
} // namespace vorla::test
