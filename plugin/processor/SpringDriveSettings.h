#pragma once

#include <cstdint>

/** Drive character of one spring unit; the drive shaper gives the fields their meaning. */
struct SpringDriveSettings
{
    int32_t curveTypeA = 0;
    int32_t curveTypeB = 0;
    float amountA = 0.0f;
    float amountB = 0.0f;
    float mix = 0.0f;
    float level = 1.0f;
    bool parallel = false;
};
