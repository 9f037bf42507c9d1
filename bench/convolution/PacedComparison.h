#pragma once

#include <cstdio>

/** The paced mode of the convolution benchmark: our engine alone against a bare zita-convolver
    on the longest spring unit's response as the plug-in convolves it, each called at the
    real-time rate of the block as a host calls a plug-in, with the harness's own cost taken
    out. Reads its options from the command line, refusing any it does not know. */
int runPacedComparison (int argc, char** argv);

/** The benchmark's usage, both modes. */
void printConvolutionBenchUsage (std::FILE* to);
