#pragma once

#include <string>
#include <vector>

namespace tolvane::bench
{
/** Resident memory of a fresh process that hosts the plug-in, in megabytes: before the library
    is opened, once it is open, and after each instance is created, activated at 48 kHz and
    block 256 and has run a second of audio (no editor is ever opened). */
struct ResidentMemory
{
    double bareHost = -1.0;
    double libraryOpen = -1.0;
    std::vector<double> withInstances; // [n - 1]: with n instances
    double peak = -1.0;
};

/** Runs this program again as a child that hosts the given number of instances and reports. */
ResidentMemory measureInChild (const std::string& clapPath, int instances);

/** The child's side: hosts the instances and prints its figures for the parent; returns the
    exit code. */
int hostInstancesAndReport (const std::string& clapPath, int instances);
} // namespace tolvane::bench
