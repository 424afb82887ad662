// The message pump the host tests run between two steps. Between them a test
// closes windows and deletes editors and instances; nothing the loop itself
// queued may still be waiting then, or it runs after its target has gone.

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <unistd.h>

using namespace vorlahost;

namespace
{
// An event source of the loop, as the X connection is: its callback posts a
// message, as JUCE's X11 embedding does for a configure event of the window it
// embeds, and takes longer than the pump's period, so the loop's time runs out
// inside it.
class SlowEventSource
{
public:
    explicit SlowEventSource (std::shared_ptr<bool> deliveredIn) : delivered (std::move (deliveredIn))
    {
        if (::pipe (fds) != 0)
            fds[0] = fds[1] = -1;
        else
            juce::LinuxEventLoop::registerFdCallback (fds[0], [this] (int fd) { onReadable (fd); });
    }

    ~SlowEventSource()
    {
        if (fds[0] < 0)
            return;

        juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
        ::close (fds[0]);
        ::close (fds[1]);
    }

    bool isValid() const { return fds[0] >= 0; }

    void fire()
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (fds[1], &byte, 1);
    }

private:
    void onReadable (int fd)
    {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read (fd, &byte, 1);

        juce::Thread::sleep (50);
        juce::MessageManager::callAsync ([flag = delivered] { *flag = true; });
    }

    std::shared_ptr<bool> delivered;
    int fds[2] { -1, -1 };
};
} // namespace

TEST (MessagePump, DeliversWhatAnEventPostedInItsLastRound)
{
    // Shared with the message, which may outlive the test if it is left queued.
    const auto delivered = std::make_shared<bool> (false);
    SlowEventSource source (delivered);
    ASSERT_TRUE (source.isValid());

    source.fire();
    pumpMessages (5);

    EXPECT_TRUE (*delivered) << "a message posted by an event handler was still queued when the pump returned";
}
