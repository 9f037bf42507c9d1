#pragma once

#include "EventLists.h"
#include "PluginLibrary.h"
#include "clap/abi/ClapAudioExtensions.h"
#include "clap/abi/ClapGui.h"
#include "clap/abi/ClapHostServices.h"
#include "clap/abi/ClapParamsAndState.h"

#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::host
{
/** Which services our host offers the plug-in; switching them off imitates simpler hosts. */
struct HostOptions
{
    bool timerSupport = true;
    bool fileDescriptorSupport = true;
    bool trackInfo = true;
    std::string trackName = "Track 1";
};

struct ParameterInfo
{
    clap::clap_id id;
    std::string name;
    double minValue;
    double maxValue;
    double defaultValue;
    uint32_t flags;
    std::string defaultText;
};

/** One thing the plug-in told the host about its values, as a host records it to compare with
    its own copy: a rescan, a dirty mark, or a gesture or value event from process or flush. */
struct HostReport
{
    enum class Kind
    {
        rescan,
        dirtyMark,
        gestureBegin,
        value,
        gestureEnd
    };

    Kind kind;
    uint32_t detail = 0; // the rescan's flags, or the parameter's id
    double value = 0.0;
    bool duringStateLoad = false; // arrived while the host's own state load ran
};

/** One plug-in instance in our host: the clap_host it sees, the extensions it offers, and the
    calls a host makes, each on the thread CLAP assigns (here the calling thread does both the
    main-thread and the audio-thread work, never at the same time). */
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> create (const PluginLibrary& library, const std::string& pluginId,
                                                 const HostOptions& options, std::string& error);
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    const clap::clap_plugin& plugin() const noexcept { return *instance; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (instance->get_extension (instance, id));
    }

    std::vector<ParameterInfo> parameters() const;
    std::optional<ParameterInfo> findParameter (const std::string& name) const;
    std::optional<double> parameterValue (clap::clap_id id) const;
    std::string valueText (clap::clap_id id, double value) const;
    std::optional<double> textToValue (clap::clap_id id, const std::string& text) const;

    /** Chooses the main-bus layout through audio-ports-config; false when it is not offered. */
    bool selectLayout (uint32_t inputs, uint32_t outputs);
    uint32_t mainChannels (bool isInput) const;

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool isActive() const noexcept { return active; }

    /** One block of audio, with parameter events at their frames. */
    clap::clap_process_status process (std::vector<float*>& inputs, std::vector<float*>& outputs, uint32_t frames,
                                       const InputEvents& events, OutputEvents& out);
    void flush (const InputEvents& events, OutputEvents& out);

    /** State through a stream that moves at most chunk bytes per call. */
    std::optional<std::vector<uint8_t>> saveState (size_t chunk = 1 << 20) const;
    bool loadState (const std::vector<uint8_t>& bytes, size_t chunk = 1 << 20);

    /** Runs what a host's main loop would: due timers, ready file descriptors, callbacks. */
    void pumpMainThread();

    /** What a host that honours request_flush does on its main thread while the plug-in runs no
        audio (no block will collect the events): one flush, when one was asked for since the last
        it served. Hosts that ignore the request simply do not call this. */
    void serveFlushRequest();

    /** What a host's main loop sleeps on for this instance between two pumpMainThread calls:
        the descriptors the plug-in registered, and one that wakes the loop when the plug-in asks
        for a callback or another thread asks for a resize. */
    std::vector<pollfd> descriptorsToWatch() const;
    /** How long until the next of the plug-in's timers is due (0 once one is); nothing when it
        has registered none. */
    std::optional<double> millisecondsUntilNextTimer() const;

    // What the plug-in asked of the host so far.
    struct Requests
    {
        // A plug-in may ask for these from any thread.
        std::atomic<int> flushes { 0 };
        std::atomic<int> callbacks { 0 };
        int dirtyMarks = 0;
        int restarts = 0;
        int latencyChanges = 0;
        std::vector<uint32_t> rescans;
    };

    const Requests& requests() const noexcept { return asked; }

    /** The editor's requests to resize its window, served so far. A request from another thread
        is handed to the main thread, which serves it in pumpMainThread, and waits for it (up
        to resizeServiceTimeoutMs), as hosts whose windows belong to their main thread do. */
    using Size = std::pair<uint32_t, uint32_t>;
    std::vector<Size> resizeRequests() const;
    /** Requests from another thread that the main thread did not serve in time. */
    int unservedResizeRequests() const;
    static constexpr int resizeServiceTimeoutMs = 5000;

    /** Every report so far, in order of arrival (up to a bound that recording on the audio
        thread never has to allocate past). */
    const std::vector<HostReport>& reports() const noexcept { return reportLog; }
    size_t registeredTimers() const noexcept { return timers.size(); }
    std::vector<uint32_t> registeredTimerPeriods() const;
    size_t registeredFileDescriptors() const noexcept { return fds.size(); }

private:
    HostedPlugin (const HostOptions& options);
    static HostedPlugin& self (const clap::clap_host* host) { return *static_cast<HostedPlugin*> (host->host_data); }
    static const void* hostExtension (const clap::clap_host* host, const char* id);
    void record (HostReport::Kind kind, uint32_t detail = 0, double value = 0.0) noexcept;
    bool requestResize (uint32_t width, uint32_t height);
    void serveResizeRequests();
    void recordEvents (const OutputEvents& out, size_t from) noexcept;
    std::vector<pollfd> registeredDescriptors() const;

    /** An eventfd that wakes the main loop from any thread. */
    class WakeUp
    {
    public:
        WakeUp();
        ~WakeUp();
        WakeUp (const WakeUp&) = delete;
        WakeUp& operator= (const WakeUp&) = delete;

        int descriptor() const noexcept { return fd; }
        void wake() const noexcept;
        void drain() const noexcept;

    private:
        int fd;
    };

    HostOptions options;
    WakeUp wakeUp;
    clap::clap_host host {};
    const clap::clap_plugin* instance = nullptr;
    bool active = false;
    std::atomic<bool> processing { false };
    std::atomic<bool> callbackPending { false };
    uint64_t steadyTime = 0;
    Requests asked;
    int flushesServed = 0;
    const std::thread::id mainThread = std::this_thread::get_id();

    struct ResizeRequests
    {
        mutable std::mutex lock;
        std::condition_variable served;
        std::vector<Size> servedSizes;
        std::vector<std::pair<uint64_t, Size>> waiting; // tickets of other threads' requests
        uint64_t lastTicket = 0;
        uint64_t servedUpTo = 0;
        int unserved = 0;
    } resizes;
    std::vector<HostReport> reportLog;
    bool loadingState = false;

    struct Timer
    {
        uint32_t periodMs;
        double due;
    };

    std::map<clap::clap_id, Timer> timers;
    clap::clap_id nextTimerId = 1;
    std::map<int, clap::clap_posix_fd_flags> fds;
};

/** A last look at an instance that a command made itself, taken just before the command
    destroys it (clap-host prints its log there); number counts the instances or cycles from 1. */
using LastLook = std::function<void (HostedPlugin& plugin, int number)>;
} // namespace tolvane::host
