/*
 * Hosts one CLAP plug-in instance. The constructor fills a clap_host whose host_data points back
 * at the object, so the static callbacks and extension tables reach the right instance through
 * self. The object must exist before the factory is called, and the plug-in must be activated
 * before process. Calls from the plug-in are counted in asked, logged as HostReports, or queued.
 * pumpMainThread then serves the queued work: ready descriptors, due timers, resize requests from
 * other threads and a pending callback. An eventfd wakes a sleeping main loop whenever a callback
 * or a cross-thread resize is requested.
 */
#include "HostedPlugin.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tolvane::host
{
namespace
{
// Reads the monotonic clock, so timer due times do not jump when the wall clock changes; the epoch
// is arbitrary, so only differences between readings mean anything.
double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
}

// Context for the state input stream: position advances by each read's count, and chunk caps how
// much one read may deliver.
struct MemoryInput
{
    const std::vector<uint8_t>& bytes;
    size_t position;
    size_t chunk;
};

// Context for the state output stream; bytes are appended to the caller's vector, at most chunk
// per write.
struct MemoryOutput
{
    std::vector<uint8_t>& bytes;
    size_t chunk;
};

// 65536 reports; reportLog reserves this up front, so record never reallocates, even when process
// calls it on the audio thread.
constexpr size_t maxReports = 1 << 16;
} // namespace

HostedPlugin::HostedPlugin (const HostOptions& optionsToUse) : options (optionsToUse)
{
    reportLog.reserve (maxReports);
    host.clap_version = clap::CLAP_VERSION;
    // self casts host_data back to the object, so the object must stay at this address; create
    // allocates it on the heap and copying is deleted.
    host.host_data = this;
    host.name = "Tolvane clap-host";
    host.vendor = "Marrowkind";
    host.url = "";
    host.version = "1.0";
    host.get_extension = &hostExtension;
    // Restart requests are only counted, and request_process is ignored.
    host.request_restart = [] (const clap::clap_host* h) { ++self (h).asked.restarts; };
    host.request_process = [] (const clap::clap_host*) {};
    // Any number of requests before the next pump produce a single on_main_thread call, because
    // the flag is a bool. The wake makes a loop polling descriptorsToWatch return.
    host.request_callback = [] (const clap::clap_host* h)
    {
        ++self (h).asked.callbacks;
        self (h).callbackPending = true;
        self (h).wakeUp.wake();
    };
}

// A non-blocking counter starting at zero, so draining an empty counter returns at once instead of
// blocking; fd is -1 if creation failed.
HostedPlugin::WakeUp::WakeUp() : fd (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

HostedPlugin::WakeUp::~WakeUp()
{
    if (fd >= 0)
        close (fd);
}

void HostedPlugin::WakeUp::wake() const noexcept
{
    // Adds one to the counter, which makes the descriptor readable; the write's result is ignored.
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write (fd, &one, sizeof (one));
}

void HostedPlugin::WakeUp::drain() const noexcept
{
    // Without EFD_SEMAPHORE, one 8-byte read resets the counter to zero, however many wakes were
    // written.
    uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read (fd, &count, sizeof (count));
}

std::unique_ptr<HostedPlugin> HostedPlugin::create (const PluginLibrary& library, const std::string& pluginId,
                                                    const HostOptions& options, std::string& error)
{
    const auto* factory = library.getFactory();

    if (factory == nullptr)
    {
        error = "no plug-in factory";
        return nullptr;
    }

    // Plain new, since the constructor is private. The host struct is complete before
    // create_plugin sees it.
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin (options));
    hosted->instance = factory->create_plugin (factory, &hosted->host, pluginId.c_str());

    if (hosted->instance == nullptr)
    {
        error = "the factory cannot create " + pluginId;
        // Returning drops hosted, and the destructor skips destroy because instance is still null.
        return nullptr;
    }

    if (! hosted->instance->init (hosted->instance))
    {
        error = "the plug-in failed to initialise";
        // Here instance is set, so the destructor still calls destroy; its deactivate does nothing
        // because activate never ran.
        return nullptr;
    }

    return hosted;
}

HostedPlugin::~HostedPlugin()
{
    if (instance == nullptr)
        return;

    // Stops processing and deactivates first when still active, so destroy is only reached on an
    // inactive plug-in.
    deactivate();
    instance->destroy (instance);
}

// The host's extensions ------------------------------------------------------------------------

const void* HostedPlugin::hostExtension (const clap::clap_host* h, const char* id)
{
    // The tables are shared by every instance; each lambda finds its instance through self. A
    // rescan is kept twice: its flags in asked.rescans and a report in the log.
    static const clap::clap_host_params params {
        [] (const clap::clap_host* host, clap::clap_param_rescan_flags flags)
        {
            self (host).asked.rescans.push_back (flags);
            self (host).record (HostReport::Kind::rescan, flags);
        },
        [] (const clap::clap_host*, clap::clap_id, clap::clap_param_clear_flags) {},
        [] (const clap::clap_host* host) { ++self (host).asked.flushes; },
    };
    static const clap::clap_host_state state { [] (const clap::clap_host* host)
    {
        ++self (host).asked.dirtyMarks;
        self (host).record (HostReport::Kind::dirtyMark);
    } };
    // Latency changes are only counted, and tail changes are ignored.
    static const clap::clap_host_latency latency { [] (const clap::clap_host* host) { ++self (host).asked.latencyChanges; } };
    static const clap::clap_host_tail tail { [] (const clap::clap_host*) {} };
    // Only the resize request does work, through requestResize; the other entries do nothing or
    // answer false.
    static const clap::clap_host_gui gui {
        [] (const clap::clap_host*) {},
        [] (const clap::clap_host* host, uint32_t width, uint32_t height) { return self (host).requestResize (width, height); },
        [] (const clap::clap_host*) { return false; },
        [] (const clap::clap_host*) { return false; },
        [] (const clap::clap_host*, bool) {},
    };
    // Ids start at 1 and are never reused. The stored period is at least 1 ms, so the catch-up
    // arithmetic in pumpMainThread never divides by zero, while the first due time uses the period
    // as given, so a 0 ms timer is due at once.
    static const clap::clap_host_timer_support timerSupport {
        [] (const clap::clap_host* host, uint32_t periodMs, clap::clap_id* timerId)
        {
            auto& hosted = self (host);

            if (timerId == nullptr)
                return false;

            *timerId = hosted.nextTimerId++;
            hosted.timers[*timerId] = { std::max (periodMs, 1u), nowMs() + periodMs };
            return true;
        },
        [] (const clap::clap_host* host, clap::clap_id timerId) { return self (host).timers.erase (timerId) == 1; },
    };
    // emplace does not overwrite, so registering a descriptor twice returns false and keeps the
    // first flags; modify and unregister fail for unknown descriptors.
    static const clap::clap_host_posix_fd_support fdSupport {
        [] (const clap::clap_host* host, int fd, clap::clap_posix_fd_flags flags)
        { return self (host).fds.emplace (fd, flags).second; },
        [] (const clap::clap_host* host, int fd, clap::clap_posix_fd_flags flags)
        {
            auto& fds = self (host).fds;
            const auto it = fds.find (fd);

            if (it == fds.end())
                return false;

            it->second = flags;
            return true;
        },
        [] (const clap::clap_host* host, int fd) { return self (host).fds.erase (fd) == 1; },
    };
    // Zeroes the whole struct and then sets only the name flag; snprintf truncates a long track
    // name and always terminates it.
    static const clap::clap_host_track_info trackInfo {
        [] (const clap::clap_host* host, clap::clap_track_info* info)
        {
            if (info == nullptr)
                return false;

            std::memset (info, 0, sizeof (*info));
            info->flags = clap::CLAP_TRACK_INFO_HAS_TRACK_NAME;
            std::snprintf (info->name, sizeof (info->name), "%s", self (host).options.trackName.c_str());
            return true;
        },
    };
    // Thread checks go by the processing flag, not the thread id: main thread whenever process is
    // not running, audio thread while it is, matching one thread doing both jobs.
    static const clap::clap_host_thread_check threadCheck {
        [] (const clap::clap_host* host) { return ! self (host).processing; },
        [] (const clap::clap_host* host) { return self (host).processing.load(); },
    };
    static const clap::clap_host_log log {
        [] (const clap::clap_host*, clap::clap_log_severity severity, const char* message)
        { std::fprintf (stderr, "plug-in log (%d): %s\n", severity, message != nullptr ? message : ""); },
    };

    // A null id gets no extension. The last three extensions are handed out only when their option
    // is on, so switching an option off makes the host look as if it lacks that service.
    if (id == nullptr)
        return nullptr;

    const auto& options = self (h).options;
    const std::string wanted (id);

    if (wanted == clap::CLAP_EXT_PARAMS) return &params;
    if (wanted == clap::CLAP_EXT_STATE) return &state;
    if (wanted == clap::CLAP_EXT_LATENCY) return &latency;
    if (wanted == clap::CLAP_EXT_TAIL) return &tail;
    if (wanted == clap::CLAP_EXT_GUI) return &gui;
    if (wanted == clap::CLAP_EXT_THREAD_CHECK) return &threadCheck;
    if (wanted == clap::CLAP_EXT_LOG) return &log;
    if (wanted == clap::CLAP_EXT_TIMER_SUPPORT && options.timerSupport) return &timerSupport;
    if (wanted == clap::CLAP_EXT_POSIX_FD_SUPPORT && options.fileDescriptorSupport) return &fdSupport;
    if (wanted == clap::CLAP_EXT_TRACK_INFO && options.trackInfo) return &trackInfo;
    return nullptr;
}

// The host's record of reports --------------------------------------------------------------

void HostedPlugin::record (HostReport::Kind kind, uint32_t detail, double value) noexcept
{
    // Reports past the bound are dropped silently; each one is stamped with whether a state load
    // is running.
    if (reportLog.size() < maxReports)
        reportLog.push_back ({ kind, detail, value, loadingState });
}

void HostedPlugin::recordEvents (const OutputEvents& out, size_t from) noexcept
{
    // Starts at from, so only events added by the current call are recorded. Every event type
    // other than gesture begin and end counts as a value.
    for (auto i = from; i < out.events.size(); ++i)
    {
        const auto& event = out.events[i];
        const auto kind = event.type == clap::CLAP_EVENT_PARAM_GESTURE_BEGIN ? HostReport::Kind::gestureBegin
                        : event.type == clap::CLAP_EVENT_PARAM_GESTURE_END   ? HostReport::Kind::gestureEnd
                                                                              : HostReport::Kind::value;
        record (kind, event.id, event.value);
    }
}

// The editor's resize requests -----------------------------------------------------------------

bool HostedPlugin::requestResize (uint32_t width, uint32_t height)
{
    std::unique_lock<std::mutex> lock (resizes.lock);

    // On the main thread the request is served directly: waiting here would never end, because
    // only the main thread serves the queue.
    if (std::this_thread::get_id() == mainThread)
    {
        resizes.servedSizes.emplace_back (width, height);
        return true;
    }

    // Tickets rise by one per request, and servedUpTo holds the highest ticket served. If tickets
    // 3 and 4 are waiting, one serve sets servedUpTo to 4 and both waiters' predicates become
    // true.
    const auto ticket = ++resizes.lastTicket;
    resizes.waiting.push_back ({ ticket, { width, height } });
    wakeUp.wake();

    // wait_for releases the lock while waiting, and the predicate ignores spurious wakeups.
    if (resizes.served.wait_for (lock, std::chrono::milliseconds (resizeServiceTimeoutMs),
                                 [&] { return resizes.servedUpTo >= ticket; }))
        return true;

    // Given up: it is no longer the main thread's to serve.
    resizes.waiting.erase (std::remove_if (resizes.waiting.begin(), resizes.waiting.end(),
                                           [ticket] (const auto& waiting) { return waiting.first == ticket; }),
                           resizes.waiting.end());
    // The request was taken out of the queue above, so a later pump never serves a size whose
    // caller already got false; this count is what unservedResizeRequests returns.
    ++resizes.unserved;
    std::fprintf (stderr, "clap-host: a resize request from another thread was not served within %d ms\n",
                  resizeServiceTimeoutMs);
    return false;
}

void HostedPlugin::serveResizeRequests()
{
    {
        const std::lock_guard<std::mutex> lock (resizes.lock);

        if (resizes.waiting.empty())
            return;

        // Sizes are appended in queue order, which is ticket order.
        for (const auto& [ticket, size] : resizes.waiting)
        {
            resizes.servedSizes.push_back (size);
            resizes.servedUpTo = std::max (resizes.servedUpTo, ticket);
        }

        resizes.waiting.clear();
    }

    // Notified after the lock is released; every waiter wakes and checks its own ticket.
    resizes.served.notify_all();
}

std::vector<HostedPlugin::Size> HostedPlugin::resizeRequests() const
{
    const std::lock_guard<std::mutex> lock (resizes.lock);
    return resizes.servedSizes;
}

int HostedPlugin::unservedResizeRequests() const
{
    const std::lock_guard<std::mutex> lock (resizes.lock);
    return resizes.unserved;
}

// Parameters -----------------------------------------------------------------------------------

std::vector<ParameterInfo> HostedPlugin::parameters() const
{
    std::vector<ParameterInfo> result;
    const auto* params = extension<clap::clap_plugin_params> (clap::CLAP_EXT_PARAMS);

    if (params == nullptr)
        return result;

    const auto count = params->count (instance);

    for (uint32_t i = 0; i < count; ++i)
    {
        // Parameters whose info cannot be read are skipped, so indices in the result need not
        // match the plug-in's indices.
        clap::clap_param_info info {};

        if (! params->get_info (instance, i, &info))
            continue;

        // Forces termination, so building the string cannot run past the buffer. The default text
        // is empty when the plug-in cannot format the value.
        info.name[sizeof (info.name) - 1] = '\0';
        result.push_back ({ info.id, info.name, info.min_value, info.max_value, info.default_value, info.flags,
                            valueText (info.id, info.default_value) });
    }

    return result;
}

std::optional<ParameterInfo> HostedPlugin::findParameter (const std::string& name) const
{
    // Rebuilds the whole list on each call and returns the first exact name match.
    for (auto& parameter : parameters())
        if (parameter.name == name)
            return parameter;

    return std::nullopt;
}

std::optional<double> HostedPlugin::parameterValue (clap::clap_id id) const
{
    const auto* params = extension<clap::clap_plugin_params> (clap::CLAP_EXT_PARAMS);
    double value = 0.0;

    if (params == nullptr || ! params->get_value (instance, id, &value))
        return std::nullopt;

    return value;
}

std::string HostedPlugin::valueText (clap::clap_id id, double value) const
{
    const auto* params = extension<clap::clap_plugin_params> (clap::CLAP_EXT_PARAMS);
    // Zero-filled 256-byte buffer; a failed conversion or a missing params extension both give an
    // empty string.
    char text[256] {};

    if (params == nullptr || ! params->value_to_text (instance, id, value, text, sizeof (text)))
        return {};

    return text;
}

std::optional<double> HostedPlugin::textToValue (clap::clap_id id, const std::string& text) const
{
    const auto* params = extension<clap::clap_plugin_params> (clap::CLAP_EXT_PARAMS);
    double value = 0.0;

    if (params == nullptr || ! params->text_to_value (instance, id, text.c_str(), &value))
        return std::nullopt;

    return value;
}

// Layouts and activation -----------------------------------------------------------------------

bool HostedPlugin::selectLayout (uint32_t inputs, uint32_t outputs)
{
    const auto* configs = extension<clap::clap_plugin_audio_ports_config> (clap::CLAP_EXT_AUDIO_PORTS_CONFIG);

    // Layouts can be changed only while inactive; the first config whose main input and output
    // channel counts both match is selected, and select's answer is returned.
    if (configs == nullptr || active)
        return false;

    for (uint32_t i = 0; i < configs->count (instance); ++i)
    {
        clap::clap_audio_ports_config config {};

        if (configs->get (instance, i, &config) && config.main_input_channel_count == inputs
            && config.main_output_channel_count == outputs)
            return configs->select (instance, config.id);
    }

    return false;
}

uint32_t HostedPlugin::mainChannels (bool isInput) const
{
    const auto* ports = extension<clap::clap_plugin_audio_ports> (clap::CLAP_EXT_AUDIO_PORTS);
    clap::clap_audio_port_info info {};

    // Port 0 of the direction counts as the main port; with no ports, or none readable, the result
    // is 0 channels.
    if (ports == nullptr || ports->count (instance, isInput) == 0 || ! ports->get (instance, 0, isInput, &info))
        return 0;

    return info.channel_count;
}

bool HostedPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    if (active)
        return true;

    // Minimum frame count 1. active ends true only when both activate and start_processing
    // succeed.
    active = instance->activate (instance, sampleRate, 1, maxFrames);

    if (active)
        active = instance->start_processing (instance);

    return active;
}

void HostedPlugin::deactivate()
{
    // Does nothing when inactive, so the destructor can call it unconditionally.
    if (! active)
        return;

    instance->stop_processing (instance);
    instance->deactivate (instance);
    active = false;
}

clap::clap_process_status HostedPlugin::process (std::vector<float*>& inputs, std::vector<float*>& outputs, uint32_t frames,
                                                 const InputEvents& events, OutputEvents& out)
{
    // All channels travel in one buffer per direction, 32-bit only, with zero latency and no
    // constant-channel mask.
    clap::clap_audio_buffer inputBuffer { inputs.data(), nullptr, static_cast<uint32_t> (inputs.size()), 0, 0 };
    clap::clap_audio_buffer outputBuffer { outputs.data(), nullptr, static_cast<uint32_t> (outputs.size()), 0, 0 };

    clap::clap_process data {};
    // steadyTime counts frames processed since creation: blocks of 512 frames see 0, then 512,
    // then 1024.
    data.steady_time = static_cast<int64_t> (steadyTime);
    data.frames_count = frames;
    data.audio_inputs = &inputBuffer;
    data.audio_outputs = &outputBuffer;
    data.audio_inputs_count = 1;
    data.audio_outputs_count = 1;
    data.in_events = events.list();
    data.out_events = out.list();

    const auto reportedBefore = out.events.size();
    // Set around the call so the thread-check extension reports the audio thread for its duration.
    processing = true;
    const auto status = instance->process (instance, &data);
    processing = false;
    steadyTime += frames;
    recordEvents (out, reportedBefore);
    return status;
}

void HostedPlugin::serveFlushRequest()
{
    // Skipped while active, since process collects parameter events then. Several requests
    // collapse into one flush: with 3 asked and 1 served, one flush runs and served becomes 3. The
    // flushed events are only recorded as reports.
    const auto requested = asked.flushes.load();

    if (active || requested == flushesServed)
        return;

    flushesServed = requested;
    OutputEvents out;
    flush (InputEvents {}, out);
}

void HostedPlugin::flush (const InputEvents& events, OutputEvents& out)
{
    const auto reportedBefore = out.events.size();

    // Without a params extension nothing is flushed, and no events are recorded.
    if (const auto* params = extension<clap::clap_plugin_params> (clap::CLAP_EXT_PARAMS))
        params->flush (instance, events.list(), out.list());

    recordEvents (out, reportedBefore);
}

// State ----------------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> HostedPlugin::saveState (size_t chunk) const
{
    const auto* state = extension<clap::clap_plugin_state> (clap::CLAP_EXT_STATE);

    if (state == nullptr)
        return std::nullopt;

    std::vector<uint8_t> bytes;
    // A chunk of 0 is raised to 1, so a write with a non-zero size always takes at least one byte.
    MemoryOutput output { bytes, std::max<size_t> (chunk, 1) };
    const clap::clap_ostream stream { &output, [] (const clap::clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& target = *static_cast<MemoryOutput*> (s->ctx);
        // Accepts at most chunk bytes per call and returns the count; with chunk 4, a 10-byte
        // write takes 4 bytes.
        const auto count = std::min<uint64_t> (size, target.chunk);
        const auto* data = static_cast<const uint8_t*> (buffer);
        target.bytes.insert (target.bytes.end(), data, data + count);
        return static_cast<int64_t> (count);
    } };

    if (! state->save (instance, &stream))
        return std::nullopt;

    return bytes;
}

bool HostedPlugin::loadState (const std::vector<uint8_t>& bytes, size_t chunk)
{
    const auto* state = extension<clap::clap_plugin_state> (clap::CLAP_EXT_STATE);

    if (state == nullptr)
        return false;

    MemoryInput input { bytes, 0, std::max<size_t> (chunk, 1) };
    const clap::clap_istream stream { &input, [] (const clap::clap_istream* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& source = *static_cast<MemoryInput*> (s->ctx);
        // Delivers the least of the request, the chunk and what remains, and 0 at the end: with 10
        // bytes, position 8, chunk 4 and a request for 100, it copies 2 and the next read returns
        // 0.
        const auto count = std::min<uint64_t> ({ size, source.chunk, source.bytes.size() - source.position });

        if (count > 0)
            std::memcpy (buffer, source.bytes.data() + source.position, count);

        source.position += count;
        return static_cast<int64_t> (count);
    } };

    // Reports arriving during the load are marked duringStateLoad.
    loadingState = true;
    const auto loaded = state->load (instance, &stream);
    loadingState = false;
    return loaded;
}

// Main loop ------------------------------------------------------------------------------------

void HostedPlugin::pumpMainThread()
{
    // Draining first means a wake that arrives during this pump stays pending and ends the next
    // sleep.
    wakeUp.drain();

    if (! fds.empty())
    {
        if (const auto* fdSupport = extension<clap::clap_plugin_posix_fd_support> (clap::CLAP_EXT_POSIX_FD_SUPPORT))
        {
            auto watched = registeredDescriptors();

            // A zero timeout makes poll only check, never wait. Descriptors are checked again in
            // fds because an earlier on_fd may have unregistered one.
            if (poll (watched.data(), watched.size(), 0) > 0)
                for (auto& ready : watched)
                    if (ready.revents != 0 && fds.count (ready.fd) != 0)
                        fdSupport->on_fd (instance, ready.fd, (ready.revents & POLLIN) != 0 ? clap::CLAP_POSIX_FD_READ : clap::CLAP_POSIX_FD_ERROR);
        }
    }

    if (! timers.empty())
    {
        if (const auto* timerSupport = extension<clap::clap_plugin_timer_support> (clap::CLAP_EXT_TIMER_SUPPORT))
        {
            const auto now = nowMs();
            std::vector<clap::clap_id> due;

            // Due ids are collected first and called afterwards, so on_timer may register or
            // unregister timers without disturbing this iteration.
            for (auto& [id, timer] : timers)
                if (timer.due <= now)
                {
                    // Each timer keeps its own beat from its registration, as in a host with a
                    // clock per timer: timed from each call, timers registered apart would drift
                    // into one wakeup wherever one call runs late. Beats missed are skipped.
                    due.push_back (id);
                    // With period 10, due 100 and now 125, floor(25 / 10 + 1) is 3, so due becomes
                    // 130 and the beats at 110 and 120 are skipped.
                    timer.due += timer.periodMs * std::floor ((now - timer.due) / timer.periodMs + 1.0);
                }

            for (auto id : due)
                if (timers.count (id) != 0)
                    timerSupport->on_timer (instance, id);
        }
    }

    serveResizeRequests();

    // exchange clears the flag in one step, so a request made after this point sets it again for
    // the next pump.
    if (callbackPending.exchange (false))
        instance->on_main_thread (instance);
}

std::vector<pollfd> HostedPlugin::registeredDescriptors() const
{
    std::vector<pollfd> watched;

    // READ maps to POLLIN and WRITE to POLLOUT; the ERROR flag needs no bit, because poll always
    // reports errors and hang-ups.
    for (auto [fd, flags] : fds)
        watched.push_back ({ fd, static_cast<short> (((flags & clap::CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                                     | ((flags & clap::CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

    return watched;
}

std::vector<pollfd> HostedPlugin::descriptorsToWatch() const
{
    auto watched = registeredDescriptors();
    // The wake descriptor is appended last, after the plug-in's own descriptors.
    watched.push_back ({ wakeUp.descriptor(), POLLIN, 0 });
    return watched;
}

std::optional<double> HostedPlugin::millisecondsUntilNextTimer() const
{
    if (timers.empty())
        return std::nullopt;

    // Linear scan for the earliest due time; an overdue timer gives 0, not a negative wait.
    const auto next = std::min_element (timers.begin(), timers.end(),
                                        [] (const auto& a, const auto& b) { return a.second.due < b.second.due; });
    return std::max (0.0, next->second.due - nowMs());
}

std::vector<uint32_t> HostedPlugin::registeredTimerPeriods() const
{
    std::vector<uint32_t> periods;

    // Periods in timer-id order, as stored, so a requested 0 ms appears as 1.
    for (const auto& [id, timer] : timers)
        periods.push_back (timer.periodMs);

    return periods;
}
} // namespace tolvane::host
