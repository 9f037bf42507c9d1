// Offline renders through the built Tolvane.clap, as a host bounces a project: the same project
// rendered twice gives the same samples, and neither the project's own unit nor a switch of
// "Spring Type" or "Decay" ever leaves the reverb silent for longer than its own fades, however
// fast the host renders.

#include "BuiltTolvaneClap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace tolvane::host;
using Channels = std::vector<std::vector<float>>;

constexpr double sampleRate = 48000.0;
constexpr uint32_t blockSize = 256;
constexpr uint32_t totalFrames = 120000; // 2.5 s
constexpr uint32_t window = 480;          // 10 ms

// The project: a state on a unit other than the default, then automation of both switches.
constexpr double stateUnit = 3;           // "HR-12"
constexpr double automatedUnit = 2;       // "SR-202W"
constexpr uint32_t unitSwitchFrame = 40000;
constexpr uint32_t decaySwitchFrame = 80000;

constexpr uint32_t framesOf (double seconds) { return (uint32_t) (seconds * sampleRate); }

// A fresh response needs this long before it sounds: the springs' own onset.
constexpr uint32_t onset = framesOf (0.06);

// A switch silences the wet signal for its fade-out (24 ms), the blocks of its load and its
// fade-in (24 ms); the new response then starts from an empty history, as a fresh one does.
constexpr uint32_t switchAllowance = 2 * framesOf (0.024) + 3 * blockSize + onset;

// Impulse-response edits are prepared after their countdown (16 ms at most) behind the
// engine's own fade-out and fade-in (25 ms each).
constexpr uint32_t editAllowance = framesOf (0.016) + 2 * framesOf (0.025) + 3 * blockSize + onset;

enum class StateLoad
{
    beforeActivation,
    afterActivation
};

struct Automation
{
    uint32_t frame;
    const char* name;
    double value;
};

/** The projects' automation: a switch of "Spring Type", later one of "Decay". */
const std::vector<Automation> bothSwitches { { unitSwitchFrame, "Spring Type", automatedUnit },
                                             { decaySwitchFrame, "Decay", 0.0 } };

struct Project
{
    double noise = 0.0;
    bool edited = false;
    bool hq = false;
};

class OfflineRender : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        library = tolvane::test::openBuiltTolvane (error);
        ASSERT_TRUE (library->isOpen()) << error;

        // The instance that stores the projects stays, as in a host's session: later instances
        // share its spring tables instead of building them again.
        projectSource = create();
        ASSERT_NE (projectSource, nullptr);
        cleanProject = storeProject ({ 0.0, false });
        noisyProject = storeProject ({ 0.3, false });
        editedProject = storeProject ({ 0.0, true });
        hqProject = storeProject ({ 0.0, false, true });

        std::minstd_rand generator (7);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        noiseInput.assign (2, std::vector<float> (totalFrames));
        for (uint32_t i = 0; i < totalFrames; ++i)
            noiseInput[0][i] = noiseInput[1][i] = uniform (generator);

        cleanBounce = bounce (cleanProject, noiseInput);
    }

    static void TearDownTestSuite()
    {
        projectSource.reset();
        library.reset();
    }

    void SetUp() override
    {
        ASSERT_NE (projectSource, nullptr);
        ASSERT_EQ (cleanBounce.size(), 2u);
    }

    static std::unique_ptr<HostedPlugin> create()
    {
        std::string error;
        auto plugin = tolvane::test::createTolvane (*library, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    static clap::clap_id id (const HostedPlugin& plugin, const std::string& name)
    {
        const auto parameter = plugin.findParameter (name);
        EXPECT_TRUE (parameter.has_value()) << name;
        return parameter.has_value() ? parameter->id : 0;
    }

    /** The stored project: a unit other than the default, wet only. */
    static std::vector<uint8_t> storeProject (const Project& project)
    {
        InputEvents values;
        values.addParameterValue (0, id (*projectSource, "Spring Type"), stateUnit);
        values.addParameterValue (0, id (*projectSource, "Dry"), 0.0);
        values.addParameterValue (0, id (*projectSource, "HQ"), project.hq ? 1.0 : 0.0);
        values.addParameterValue (0, id (*projectSource, "Noise"), project.noise);
        values.addParameterValue (0, id (*projectSource, "IR Editor Enable"), project.edited ? 1.0 : 0.0);
        values.addParameterValue (0, id (*projectSource, "IR Start"), project.edited ? 0.2 : 0.0);
        OutputEvents out;
        projectSource->flush (values, out);

        auto state = projectSource->saveState().value_or (std::vector<uint8_t> {});
        EXPECT_FALSE (state.empty());
        return state;
    }

    /** The project bounced offline with its automation, in blocks of the given size. */
    static Channels bounce (const std::vector<uint8_t>& state, const Channels& input,
                            StateLoad order = StateLoad::beforeActivation, uint32_t block = blockSize,
                            const std::vector<Automation>& automation = bothSwitches)
    {
        auto plugin = create();

        if (plugin == nullptr)
            return {};

        const auto* render = plugin->extension<clap::clap_plugin_render> (clap::CLAP_EXT_RENDER);
        EXPECT_NE (render, nullptr);

        if (order == StateLoad::beforeActivation)
        {
            EXPECT_TRUE (plugin->loadState (state));
        }

        EXPECT_TRUE (render != nullptr && render->set (&plugin->plugin(), clap::CLAP_RENDER_OFFLINE));
        EXPECT_TRUE (plugin->activate (sampleRate, block));

        if (order == StateLoad::afterActivation)
        {
            EXPECT_TRUE (plugin->loadState (state));
        }

        Channels in = input;
        const auto length = (uint32_t) input[0].size();
        Channels output (2, std::vector<float> (length));
        OutputEvents out;

        for (uint32_t start = 0; start < length; start += block)
        {
            const auto frames = std::min (block, length - start);
            InputEvents events;

            for (const auto& change : automation)
                if (change.frame >= start && change.frame < start + frames)
                    events.addParameterValue (change.frame - start, id (*plugin, change.name), change.value);

            std::vector<float*> ins { in[0].data() + start, in[1].data() + start };
            std::vector<float*> outs { output[0].data() + start, output[1].data() + start };
            EXPECT_EQ (plugin->process (ins, outs, frames, events, out), clap::CLAP_PROCESS_CONTINUE);
            plugin->pumpMainThread();
        }

        plugin->deactivate();
        return output;
    }

    static inline std::unique_ptr<PluginLibrary> library;
    static inline std::unique_ptr<HostedPlugin> projectSource;
    static inline std::vector<uint8_t> cleanProject, noisyProject, editedProject, hqProject;
    static inline Channels noiseInput, cleanBounce;
};

double windowRms (const std::vector<float>& channel, uint32_t start)
{
    double sum = 0.0;
    for (uint32_t i = start; i < start + window; ++i)
        sum += (double) channel[i] * channel[i];
    return std::sqrt (sum / window);
}

/** The signal's usual level before the first switch: half its median window. */
double usualLevel (const Channels& signal, uint32_t firstFrame)
{
    std::vector<double> levels;
    for (uint32_t start = firstFrame; start + window <= unitSwitchFrame; start += window)
        levels.push_back (std::min (windowRms (signal[0], start), windowRms (signal[1], start)));

    std::nth_element (levels.begin(), levels.begin() + (std::ptrdiff_t) levels.size() / 2, levels.end());
    return 0.5 * levels[levels.size() / 2];
}

bool nearASwitch (uint32_t frame)
{
    const auto within = [frame] (uint32_t switchFrame) { return frame + window > switchFrame && frame < switchFrame + switchAllowance; };
    return within (unitSwitchFrame) || within (decaySwitchFrame);
}

/** The windows in [firstFrame, endFrame) in which the signal falls below the level, switches aside. */
std::vector<uint32_t> dropOuts (const Channels& signal, double level, uint32_t firstFrame, uint32_t endFrame = totalFrames)
{
    std::vector<uint32_t> found;

    for (uint32_t start = firstFrame; start + window <= endFrame; start += window)
        if (! nearASwitch (start) && (windowRms (signal[0], start) < level || windowRms (signal[1], start) < level))
            found.push_back (start);

    return found;
}

TEST_F (OfflineRender, TheSameProjectBouncesToTheSameSamplesWithoutDropOuts)
{
    const auto& first = cleanBounce;
    const auto second = bounce (cleanProject, noiseInput);
    ASSERT_EQ (second.size(), 2u);

    const double level = usualLevel (first, onset);
    ASSERT_GT (level, 1.0e-3);
    EXPECT_EQ (dropOuts (first, 0.01 * level, onset), std::vector<uint32_t> {}) << "reverb level " << level;

    for (size_t channel = 0; channel < 2; ++channel)
        for (uint32_t i = 0; i < totalFrames; ++i)
            ASSERT_EQ (first[channel][i], second[channel][i]) << "channel " << channel << ", frame " << i;
}

// The HQ stage wobbles by random sources that each instance seeds its own way; a bounce starts
// them alike, so two bounces of the project still agree sample for sample.
TEST_F (OfflineRender, WithHqOnTheSameProjectBouncesToTheSameSamples)
{
    const auto first = bounce (hqProject, noiseInput);
    const auto second = bounce (hqProject, noiseInput);
    ASSERT_EQ (first.size(), 2u);
    ASSERT_EQ (second.size(), 2u);

    const auto largestDifference = [] (const Channels& a, const Channels& b)
    {
        float largest = 0.0f;
        for (size_t channel = 0; channel < 2; ++channel)
            for (uint32_t i = 0; i < totalFrames; ++i)
                largest = std::max (largest, std::abs (a[channel][i] - b[channel][i]));
        return largest;
    };

    EXPECT_GT (largestDifference (first, cleanBounce), 1.0e-3f) << "HQ must be on in this project";
    EXPECT_EQ (largestDifference (first, second), 0.0f);
}

// The project's own unit, with its impulse-response edits, is in place from the first block,
// whether the host hands over the state before it activates the plug-in or after.
TEST_F (OfflineRender, AProjectStartsWithItsOwnEditedUnit)
{
    const auto stateFirst = bounce (editedProject, noiseInput, StateLoad::beforeActivation);
    const auto activatedFirst = bounce (editedProject, noiseInput, StateLoad::afterActivation);
    ASSERT_EQ (stateFirst.size(), 2u);
    ASSERT_EQ (activatedFirst.size(), 2u);

    const double level = usualLevel (stateFirst, editAllowance);
    ASSERT_GT (level, 1.0e-3);
    EXPECT_EQ (dropOuts (stateFirst, 0.01 * level, editAllowance, unitSwitchFrame), std::vector<uint32_t> {});
    EXPECT_EQ (dropOuts (activatedFirst, 0.01 * level, editAllowance, unitSwitchFrame), std::vector<uint32_t> {});

    // The edits change the sound: this is not the unedited project's reverb.
    EXPECT_GT (std::abs (windowRms (stateFirst[0], unitSwitchFrame - window) - windowRms (cleanBounce[0], unitSwitchFrame - window)),
               0.01 * level);

    // Both orders give the same reverb once the parameters' own ramps have run.
    for (size_t channel = 0; channel < 2; ++channel)
        for (uint32_t i = editAllowance; i < unitSwitchFrame; ++i)
            ASSERT_NEAR (activatedFirst[channel][i], stateFirst[channel][i], 1.0e-4f) << "channel " << channel << ", frame " << i;
}

// The noise players' start may differ from run to run, nothing else: each bounce with "Noise"
// on is the bounce without it plus a noise that sounds from the first block and again after
// each switch, and stays far below the reverb.
TEST_F (OfflineRender, WithNoiseOnTheBouncesDifferOnlyByTheNoise)
{
    const auto& clean = cleanBounce;
    const auto noiseOnly = bounce (noisyProject, Channels (2, std::vector<float> (totalFrames, 0.0f)));
    ASSERT_EQ (noiseOnly.size(), 2u);

    const double level = usualLevel (clean, onset);
    const double noiseLevel = usualLevel (noiseOnly, 0);
    ASSERT_GT (noiseLevel, 1.0e-5);
    ASSERT_LT (noiseLevel, 0.05 * level) << "the noise must stay well below the reverb for this test";

    for (int run = 0; run < 2; ++run)
    {
        const auto noisy = bounce (noisyProject, noiseInput);
        ASSERT_EQ (noisy.size(), 2u);

        Channels difference (2, std::vector<float> (totalFrames));
        for (size_t channel = 0; channel < 2; ++channel)
            for (uint32_t i = 0; i < totalFrames; ++i)
                difference[channel][i] = noisy[channel][i] - clean[channel][i];

        EXPECT_EQ (dropOuts (difference, 0.05 * noiseLevel, 0), std::vector<uint32_t> {}) << "run " << run;

        for (size_t channel = 0; channel < 2; ++channel)
            for (uint32_t start = 0; start + window <= totalFrames; start += window)
                ASSERT_LT (windowRms (difference[channel], start), 0.2 * level) << "run " << run << ", frame " << start;
    }
}
/** The longest run of consecutive 5 ms windows from `from` on whose level, both channels
    together, lies below -60 dBFS; in windows. */
uint32_t longestQuietRun (const Channels& signal, uint32_t from)
{
    constexpr uint32_t shortWindow = framesOf (0.005);
    constexpr double quiet = 0.001;
    uint32_t run = 0, longest = 0;

    for (uint32_t start = from; start + shortWindow <= signal[0].size(); start += shortWindow)
    {
        double sum = 0.0;
        for (const auto& channel : signal)
            for (uint32_t i = start; i < start + shortWindow; ++i)
                sum += (double) channel[i] * channel[i];

        run = std::sqrt (sum / (2.0 * shortWindow)) < quiet ? run + 1 : 0;
        longest = std::max (longest, run);
    }

    return longest;
}

// However large the host's blocks, an offline switch goes on at the sample where the old unit's
// fade-out ends: the reverb dips only by the switch's own fades, the switch sounds the same as in
// small blocks, and the bounce is exact.
TEST_F (OfflineRender, ASwitchAtAnyBlockSizeDipsOnlyByItsOwnFades)
{
    // With the reverb above -40 dBFS on both sides of the switch, the 24 ms linear fades keep it
    // below -60 dBFS for under 0.5 ms on each side of the hand-over: only a 5 ms window that
    // holds the hand-over can fall below, two in a row cannot.
    constexpr double reverbFloor = 0.01;
    constexpr uint32_t fadesOwnTrough = 1;

    // At a block's start in blocks of 64 and 1000 frames; in larger ones 384 frames before a
    // block's end, so that the fade-out ends early in the next block.
    constexpr uint32_t switchFrame = 16000;
    Channels input (2);
    for (size_t channel = 0; channel < 2; ++channel)
        input[channel].assign (noiseInput[channel].begin(), noiseInput[channel].begin() + switchFrame + framesOf (0.5));

    const std::vector<Automation> unitSwitch { { switchFrame, "Spring Type", automatedUnit } };
    const auto bounceIn = [&] (uint32_t block) { return bounce (cleanProject, input, StateLoad::beforeActivation, block, unitSwitch); };

    // In blocks of 64 frames the fade-out ends on a block boundary.
    const auto smallBlocks = bounceIn (64);
    ASSERT_EQ (smallBlocks.size(), 2u);

    for (const uint32_t block : { 64u, 1000u, 4096u, 16384u })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        const auto first = bounceIn (block);
        const auto second = bounceIn (block);
        ASSERT_EQ (first.size(), 2u);
        ASSERT_EQ (second.size(), 2u);

        const auto level = [&first] (uint32_t start)
        { return std::min (windowRms (first[0], start), windowRms (first[1], start)); };
        ASSERT_GT (level (switchFrame - window), reverbFloor);
        ASSERT_GT (level ((uint32_t) first[0].size() - window), reverbFloor);

        const auto trough = longestQuietRun (first, switchFrame);
        EXPECT_LE (trough, fadesOwnTrough) << "the wet signal stays below -60 dBFS for " << 5 * trough << " ms";

        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto mismatch = std::mismatch (first[channel].begin(), first[channel].end(), second[channel].begin());
            EXPECT_EQ (mismatch.first, first[channel].end())
                << "channel " << channel << " differs from frame " << (mismatch.first - first[channel].begin());

            // Only the convolution's rounding tells the block sizes apart.
            float largest = 0.0f;
            for (uint32_t i = switchFrame; i < first[channel].size(); ++i)
                largest = std::max (largest, std::abs (first[channel][i] - smallBlocks[channel][i]));
            EXPECT_LT (largest, 1.0e-5f) << "channel " << channel << " differs from its bounce in small blocks";
        }
    }
}
} // namespace
