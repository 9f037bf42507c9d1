#pragma once

#include <array>
#include <cstddef>
#include <set>

namespace halvex::clap::x11
{
/** Which graphics contexts the server never made. A context is created for a window when a paint
    first reaches it; if the window was destroyed just before, the creation fails, and freeing the
    context later fails again with an error that names the context, not the window. The errors
    name the request by its serial, so the serials of recent creations are kept to find the
    context a failed creation was for. Callers hold their own lock. */
class UnmadeGraphicsContexts
{
public:
    using Serial = unsigned long;
    using ContextId = unsigned long;

    /** A creation request was queued with this serial. */
    void created (Serial serial, ContextId context) noexcept
    {
        recent[next] = { serial, context };
        next = (next + 1) % recent.size();
    }

    /** The creation request with this serial failed. */
    void creationFailed (Serial serial)
    {
        for (const auto& creation : recent)
            if (creation.serial == serial && creation.context != 0)
                unmade.insert (creation.context);
    }

    bool wasNeverMade (ContextId context) const { return unmade.count (context) != 0; }

    /** Its free was answered (with the error): the id may be handed out again. */
    void freed (ContextId context) { unmade.erase (context); }

    void clear()
    {
        recent = {};
        next = 0;
        unmade.clear();
    }

private:
    struct Creation
    {
        Serial serial = 0;
        ContextId context = 0;
    };

    // More than are ever created between a request and the error that answers it.
    std::array<Creation, 64> recent {};
    size_t next = 0;
    std::set<ContextId> unmade;
};
} // namespace halvex::clap::x11
