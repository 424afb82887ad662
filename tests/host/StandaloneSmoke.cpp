// Starts the standalone program on the current X display with a scratch home
// folder, waits for its window with the given title, asks the window to close
// the way a window manager does (WM_DELETE_WINDOW) and expects the program to
// quit by itself with exit code 0, leaving its settings file in ~/.config.
// Every wait is bounded.
//
// Usage: VorlaStandaloneSmoke <program> <window title> <settings file name>

#include "OfflineGuard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr auto windowTimeout = std::chrono::seconds (30);
constexpr auto quitTimeout = std::chrono::seconds (20);

int fail (const char* what)
{
    std::fprintf (stderr, "FAILED: %s\n", what);
    return 1;
}

std::string windowNameOf (Display* display, Window window)
{
    XTextProperty property {};

    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return {};

    std::string name (reinterpret_cast<const char*> (property.value), property.nitems);
    XFree (property.value);
    return name;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

Window findWindowByTitle (Display* display, Window parent, const std::string& title, int depth)
{
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return 0;

    Window found = 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (windowNameOf (display, children[i]) == title && isViewable (display, children[i]))
            found = children[i];
        else if (depth > 0)
            found = findWindowByTitle (display, children[i], title, depth - 1);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

bool supportsDeleteWindow (Display* display, Window window, Atom deleteWindow)
{
    Atom* protocols = nullptr;
    int count = 0;

    if (XGetWMProtocols (display, window, &protocols, &count) == 0)
        return false;

    bool supported = false;

    for (int i = 0; i < count; ++i)
        supported = supported || protocols[i] == deleteWindow;

    XFree (protocols);
    return supported;
}

// Waits for the child; returns true with its status when it ended in time.
bool waitForExit (pid_t child, Clock::duration timeout, int& status)
{
    const auto deadline = Clock::now() + timeout;

    while (Clock::now() < deadline)
    {
        const auto result = ::waitpid (child, &status, WNOHANG);

        if (result == child)
            return true;

        if (result < 0)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return false;
}

void stop (pid_t child)
{
    ::kill (child, SIGKILL);
    int status = 0;
    ::waitpid (child, &status, 0);
}

int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

// JUCE's standalone settings: a properties file holding the effect's state and
// the input mute among its keys.
int checkSettingsFile (const std::filesystem::path& file, const std::filesystem::path& home)
{
    std::ifstream in (file);

    if (! in)
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator (home, ec))
            std::fprintf (stderr, "  left: %s\n", entry.path().c_str());

        std::fprintf (stderr, "expected %s\n", file.c_str());
        return fail ("the program left no settings file in ~/.config");
    }

    std::stringstream text;
    text << in.rdbuf();

    for (const char* key : { "filterState", "shouldMuteInput" })
    {
        if (text.str().find (std::string ("name=\"") + key + "\"") == std::string::npos)
        {
            std::fprintf (stderr, "missing key %s\n", key);
            return fail ("the settings file lacks a key of the standalone program");
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return fail ("usage: VorlaStandaloneSmoke <program> <window title> <settings file name>");

    const std::string program = argv[1];
    const std::string title = argv[2];
    const std::string settingsName = argv[3];

    if (std::getenv ("DISPLAY") == nullptr)
        return fail ("no DISPLAY: run under an X server (scripts/with-x-server.sh)");

    if (! vorlahost::onlyLoopbackNetwork())
        return fail (vorlahost::offlineGuardMessage());

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return fail ("cannot open the X display");

    // Windows may vanish while they are being looked at.
    XSetErrorHandler (ignoreXErrors);

    // JUCE only looks the window-manager atoms up (it does not create them), so
    // on a bare X server with no window manager its windows would carry no
    // WM_PROTOCOLS. Create them as any window manager has done on a desktop.
    const Atom protocolsAtom = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    char scratch[] = "/tmp/vorla-standalone-home-XXXXXX";

    if (::mkdtemp (scratch) == nullptr)
        return fail ("cannot create a scratch home folder");

    const std::filesystem::path home (scratch);
    const auto configFolder = home / ".config";

    const pid_t child = ::fork();

    if (child < 0)
        return fail ("fork failed");

    if (child == 0)
    {
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", configFolder.c_str(), 1);
        ::execl (program.c_str(), program.c_str(), static_cast<char*> (nullptr));
        std::_Exit (127);
    }

    int result = 0;
    int status = 0;
    Window window = 0;
    const auto windowDeadline = Clock::now() + windowTimeout;

    while (window == 0 && Clock::now() < windowDeadline)
    {
        if (::waitpid (child, &status, WNOHANG) == child)
        {
            std::fprintf (stderr, "program ended before showing its window (status %d)\n", status);
            result = fail ("standalone program quit on its own");
            break;
        }

        window = findWindowByTitle (display, DefaultRootWindow (display), title, 2);

        if (window == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (result == 0 && window == 0)
    {
        stop (child);
        result = fail ("no window with the expected title appeared");
    }

    if (result == 0)
    {
        if (! supportsDeleteWindow (display, window, deleteAtom))
        {
            stop (child);
            result = fail ("the window does not accept WM_DELETE_WINDOW");
        }
        else
        {
            // Let the program settle (device probing, first paint) before closing.
            std::this_thread::sleep_for (std::chrono::milliseconds (500));

            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocolsAtom;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteAtom;
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            XFlush (display);

            if (! waitForExit (child, quitTimeout, status))
            {
                stop (child);
                result = fail ("the program did not quit after its window was asked to close");
            }
            else if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            {
                std::fprintf (stderr, "status %d (signal %d)\n", WIFEXITED (status) ? WEXITSTATUS (status) : -1,
                              WIFSIGNALED (status) ? WTERMSIG (status) : 0);
                result = fail ("the program did not quit with exit code 0");
            }
            else
            {
                result = checkSettingsFile (configFolder / settingsName, home);
            }
        }
    }

    XCloseDisplay (display);
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);

    if (result == 0)
        std::printf ("standalone window \"%s\" opened and the program quit cleanly\n", title.c_str());

    return result;
}
