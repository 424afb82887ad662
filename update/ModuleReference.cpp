#include "update/ModuleReference.h"

#include <dlfcn.h>
#include <utility>

namespace vorla
{
namespace
{
void releaseHandle (void* handle)
{
    if (handle != nullptr)
        ::dlclose (handle);
}

// One per thread that holds a reference; its destructor runs when the thread
// ends. Registering it makes the C library count the module as in use by this
// thread until the destructor has returned.
struct ThreadExitRelease
{
    void* handle = nullptr;

    ~ThreadExitRelease() { releaseHandle (handle); }
};

void markerInThisModule() {}
} // namespace

ModuleReference::~ModuleReference()
{
    releaseHandle (handle);
}

ModuleReference::ModuleReference (ModuleReference&& other) noexcept
    : handle (std::exchange (other.handle, nullptr))
{
}

ModuleReference& ModuleReference::operator= (ModuleReference&& other) noexcept
{
    if (this != &other)
    {
        releaseHandle (handle);
        handle = std::exchange (other.handle, nullptr);
    }

    return *this;
}

ModuleReference ModuleReference::acquire()
{
    ModuleReference reference;
    Dl_info info {};

    if (::dladdr (reinterpret_cast<void*> (&markerInThisModule), &info) == 0 || info.dli_fname == nullptr)
        return reference;

    // RTLD_NOLOAD: only a module that is already loaded under that name, which
    // the main program never is (it is known by an empty name).
    reference.handle = ::dlopen (info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    return reference;
}

void ModuleReference::keepUntilThisThreadEnds()
{
    thread_local ThreadExitRelease release;

    releaseHandle (release.handle);
    release.handle = std::exchange (handle, nullptr);
}
} // namespace vorla
