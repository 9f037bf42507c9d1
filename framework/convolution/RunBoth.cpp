#include "framework/convolution/RunBoth.h"

#include <pthread.h>

#include <exception>

namespace halvex
{
namespace
{
struct AsideTask
{
    const std::function<void()>& task;
    std::exception_ptr failure;
};

void* runAside (void* context)
{
    auto& aside = *static_cast<AsideTask*> (context);

    try
    {
        aside.task();
    }
    catch (...)
    {
        aside.failure = std::current_exception();
    }

    return nullptr;
}
} // namespace

void runBoth (const std::function<void()>& aside, const std::function<void()>& here)
{
    // A plain POSIX thread whose context lives on this stack: the helper allocates and frees
    // nothing, so the allocator never gives it an arena of its own. A thread that did would
    // take one from the arenas that finished loader threads left free, and the next loader
    // would then miss the memory the previous load freed and fault on fresh memory again.
    AsideTask asideTask { aside, nullptr };
    pthread_t helper {};
    const bool started = pthread_create (&helper, nullptr, runAside, &asideTask) == 0;

    if (! started)
        runAside (&asideTask);

    std::exception_ptr hereFailure;

    try
    {
        here();
    }
    catch (...)
    {
        hereFailure = std::current_exception();
    }

    if (started)
        pthread_join (helper, nullptr);

    if (hereFailure != nullptr)
        std::rethrow_exception (hereFailure);

    if (asideTask.failure != nullptr)
        std::rethrow_exception (asideTask.failure);
}
} // namespace halvex
