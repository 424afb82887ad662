#pragma once

// Keeps the shared object that holds this code (the plug-in module) loaded
// while a thread of ours still runs in it, even when the host unloads the
// plug-in meanwhile.
//
// A reference is taken on the thread that starts the worker (the loader's
// count of the module goes up by one). The worker hands it over to the end of
// its own life: the reference is then dropped from a thread-exit destructor.
// The C library keeps a module mapped for as long as a thread still has such
// destructors of it pending, and finishes the unloading itself afterwards, so
// no code of the module runs once it may go. In a program (not a loaded
// module) there is nothing to hold and all of this does nothing.
namespace vorla
{
class ModuleReference
{
public:
    ModuleReference() = default;
    ~ModuleReference();

    ModuleReference (ModuleReference&&) noexcept;
    ModuleReference& operator= (ModuleReference&&) noexcept;
    ModuleReference (const ModuleReference&) = delete;
    ModuleReference& operator= (const ModuleReference&) = delete;

    // A new reference to the module that holds this code; empty in a program.
    static ModuleReference acquire();

    // Moves the reference into the calling thread: it is released when the
    // thread ends, after everything else the thread runs.
    void keepUntilThisThreadEnds();

    bool holdsModule() const noexcept { return handle != nullptr; }

private:
    void* handle = nullptr;
};
} // namespace vorla
