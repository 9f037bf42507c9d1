/*
 * Reads what the benchmarks record about the process and the machine: process CPU and monotonic
 * seconds from clock_gettime, resident memory from /proc/self/status, and a line with the UTC
 * time, the load averages and the core count.
 */
#include "ProcessMeasures.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace tolvane::bench
{
namespace
{
double secondsOf (clockid_t clock)
{
    timespec ts {};
    clock_gettime (clock, &ts);
    return static_cast<double> (ts.tv_sec) + 1.0e-9 * static_cast<double> (ts.tv_nsec);
}

// Matches only a line whose name is exactly the field followed by a colon, so a longer name
// starting with the same letters is passed over. The kB value becomes megabytes, so 2048 kB gives
// 2.0. Without the file or the line the result is -1.
double statusMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const auto fieldLength = std::strlen (field);

    while (std::getline (status, line))
        if (line.compare (0, fieldLength, field) == 0 && line.size() > fieldLength && line[fieldLength] == ':')
            return std::stod (line.substr (fieldLength + 1)) / 1024.0; // the line reads "VmRSS:  1234 kB"

    return -1.0;
}
} // namespace

double processCpuSeconds()
{
    return secondsOf (CLOCK_PROCESS_CPUTIME_ID);
}

double monotonicSeconds()
{
    return secondsOf (CLOCK_MONOTONIC);
}

double residentMegabytes()
{
    return statusMegabytes ("VmRSS");
}

double peakResidentMegabytes()
{
    return statusMegabytes ("VmHWM");
}

std::string machineLoad()
{
    std::ifstream loadavg ("/proc/loadavg");
    double one = 0.0, five = 0.0, fifteen = 0.0;
    // Values the file does not give stay 0.
    loadavg >> one >> five >> fifteen;

    char when[32] {};
    const auto now = std::time (nullptr);
    tm utc {};
    gmtime_r (&now, &utc);
    std::strftime (when, sizeof (when), "%H:%M:%S UTC", &utc);

    std::ostringstream text;
    text << when << ", load average " << one << ", " << five << ", " << fifteen << " on "
         << std::thread::hardware_concurrency() << " cores";
    return text.str();
}
} // namespace tolvane::bench
