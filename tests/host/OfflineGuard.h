#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace vorlahost
{
// True when this process sees no network interface but the loopback one, as
// inside `unshare -n`. The built deliverables ask the maker's server for the
// day's version once their editor is on the screen; tests that show an editor
// of a deliverable refuse to run anywhere else.
inline bool onlyLoopbackNetwork()
{
    std::ifstream devices ("/proc/self/net/dev");

    if (! devices)
        return false;

    std::string line;
    int lineNumber = 0;

    while (std::getline (devices, line))
    {
        if (++lineNumber <= 2)
            continue; // the two header lines

        std::istringstream fields (line);
        std::string name;
        fields >> name;

        if (! name.empty() && name != "lo:")
            return false;
    }

    return true;
}

inline const char* offlineGuardMessage()
{
    return "this test shows an editor of a built deliverable, which asks the maker's server for the day's version: "
           "run it without network access, e.g. unshare -n sh -c 'ip link set lo up; ctest ...' "
           "(scripts/build-and-test.sh does)";
}
} // namespace vorlahost
