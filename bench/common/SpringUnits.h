#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvex
{
class ConvolverEngine;
}

namespace tolvane::bench
{
/** One spring unit of the plug-in's table and its embedded response. */
struct SpringUnit
{
    int index = -1; // the "Spring Type" value that selects it
    std::string name;
    double fileSeconds = 0.0;
    const char* impulseData = nullptr;
    int64_t impulseSize = 0;
};

/** Every unit of the plug-in's table, the longest response first. */
std::vector<SpringUnit> unitsByLength();

/** Loads the unit into the engine with the arguments the plug-in uses for a spring unit at the
    given rate and host block size. */
void loadAsThePlugInDoes (halvex::ConvolverEngine& engine, const SpringUnit& unit, double sampleRate, int blockSize);

/** The response the plug-in convolves for the unit: prepared at the rate by an engine loaded as
    the plug-in loads it, then cut where the convolver cuts its trailing near-silence. One vector
    per channel of the prepared response. */
std::vector<std::vector<float>> convolvedResponse (const SpringUnit& unit, double sampleRate);
} // namespace tolvane::bench
