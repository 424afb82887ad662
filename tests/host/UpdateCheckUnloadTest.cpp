// A host may unload the plug-in while the editor's update request still runs:
// the request's thread keeps the module loaded until it ends, and the module
// goes afterwards.

#include "LocalHttpServer.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <thread>

using vorla::test::LocalHttpServer;

namespace
{
template <typename Condition>
bool waitFor (Condition condition, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return true;
}

bool moduleIsLoaded (const char* path)
{
    void* handle = ::dlopen (path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);

    if (handle == nullptr)
        return false;

    ::dlclose (handle); // the last reference of a finished module: this unloads it
    return true;
}

// A settings folder of its own, so that the day's check is due.
class FreshHome
{
public:
    FreshHome()
    {
        previous = std::getenv ("HOME");
        folder = juce::File::createTempFile ("vorla-unload-home");
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File folder;

private:
    juce::String previous;
};
} // namespace

TEST (UpdateCheckModule, IsUnloadedWhileItsRequestIsOpenAndGoesAfterTheRequestEnds)
{
    const char* path = VORLA_HOST_UPDATE_PROBE;
    ASSERT_FALSE (moduleIsLoaded (path));

    LocalHttpServer server;
    ASSERT_TRUE (server.isRunning());
    LocalHttpServer::Response silent;
    silent.neverAnswer = true;
    server.route ("/installer-version.json", silent);
    ::setenv ("VORLA_PROBE_FEED_URL", server.url ("/installer-version.json").c_str(), 1);

    FreshHome home;

    void* module = ::dlopen (path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();

    using OpenFn = int (*)();
    using CloseFn = void (*)();
    const auto openEditor = reinterpret_cast<OpenFn> (::dlsym (module, "vorlaProbeOpenEditor"));
    const auto closeEditor = reinterpret_cast<CloseFn> (::dlsym (module, "vorlaProbeCloseEditor"));
    ASSERT_NE (openEditor, nullptr);
    ASSERT_NE (closeEditor, nullptr);

    ASSERT_EQ (openEditor(), 1) << "the editor on the screen considers the day's check";
    ASSERT_TRUE (waitFor ([&] { return server.silentConnectionsOpen() == 1; }, 20)) << "the request reaches the server";

    // Editor closed, effect released, module unloaded by the host: the request is still open.
    closeEditor();
    ASSERT_EQ (::dlclose (module), 0);
    EXPECT_EQ (server.silentConnectionsOpen(), 1);
    EXPECT_TRUE (moduleIsLoaded (path)) << "the request's thread holds the module";

    // The server hangs up, the request fails and its thread ends in the
    // module's code; then nothing holds the module any more.
    server.closeSilentConnections();
    EXPECT_TRUE (waitFor ([&] { return ! moduleIsLoaded (path); }, 30)) << "the module goes once the thread has ended";

    EXPECT_TRUE (home.folder.getChildFile (".config/KestoAudio/Vorla Zoral/update_check.settings").existsAsFile());
    ::unsetenv ("VORLA_PROBE_FEED_URL");
}
