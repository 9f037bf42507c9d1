#include "SpringUnits.h"

#include <cstddef>

namespace media
{
const std::vector<SpringUnitDesign>& springUnitDesigns()
{
    using L = StereoLayout;

    // file, channels, rate, bits, frames (from the file's size),
    // nominal spring lengths (cm), transition, damping, highpass, boom Hz / dB,
    // T60 and the range it may take for such a unit, diffuse share, layout, and the waveform
    // view's gain for the unit (the model table's display gain), which sets the file's peak level,
    // and the output gain the model table gives the unit's wet signal
    static const std::vector<SpringUnitDesign> designs {
        // Two drainpipe tanks of three long springs: long, even, bright enough.
        { "GBS.wav", 1, 48000, 24, framesInWav (2162915, 1, 24), { 28, 28, 28, 28, 28, 28 }, 3800, 2600, 60, 140, 2, 6.6, 5.5, 8.0, 0.06, L::mono, 12.0, 1.0 },
        { "GBS_stereo.wav", 2, 48000, 24, framesInWav (4318820, 2, 24), { 28, 28, 28, 28, 28, 28 }, 3800, 2600, 100, 140, 0, 6.6, 5.5, 8.0, 0.06, L::twoTanks, 12.0, 1.5 },
        // Tape-echo tanks: raw, short springs, one shorter than the others. The dark one is
        // damped hard; the bright one rings open; the older one is middy.
        { "RE-201.wav", 1, 48000, 24, framesInWav (544688, 1, 24), { 15.5, 15.5, 12.7 }, 2600, 1200, 80, 150, 1, 1.8, 1.5, 2.4, 0.05, L::mono, 9.0, 0.95 },
        { "RE-201_bright.wav", 1, 48000, 24, framesInWav (834392, 1, 24), { 15.5, 15.5, 12.7 }, 3700, 3600, 70, 400, -1, 2.7, 2.2, 3.3, 0.05, L::mono, 5.0, 1.15 },
        { "RE-200.wav", 1, 48000, 24, framesInWav (896544, 1, 24), { 15.5, 15.5, 12.7 }, 3000, 1700, 80, 230, 4, 2.9, 2.4, 3.5, 0.05, L::mono, 6.0, 1.15 },
        // Studio-modded home-stereo unit: two mid-length springs, clear top.
        { "SR-202W.wav", 1, 48000, 24, framesInWav (1929890, 1, 24), { 14.5, 14.5 }, 4300, 3800, 65, 240, 1, 6.0, 5.0, 7.2, 0.06, L::mono, 8.0, 0.98 },
        // Echo unit of two long springs: warm and boomy.
        { "HR-12.wav", 1, 48000, 24, framesInWav (1440866, 1, 24), { 28, 28 }, 3100, 1900, 120, 170, 2, 4.5, 3.8, 5.5, 0.06, L::mono, 15.0, 1.3 },
        // Eurorack module: three short springs, bright and splashy.
        { "A-199.wav", 1, 48000, 24, framesInWav (2014253, 1, 24), { 8, 8, 8 }, 4800, 4400, 50, 450, 2, 6.2, 5.0, 7.5, 0.06, L::mono, 15.5, 1.0 },
        { "REV-25.wav", 1, 48000, 24, framesInWav (724796, 1, 24), { 15.2 }, 3000, 2100, 100, 230, 3, 2.25, 1.8, 2.8, 0.05, L::mono, 7.0, 1.0 },
        // Tiny battery unit: one short spring, thin and metallic.
        { "RA-844.wav", 1, 48000, 24, framesInWav (1437581, 1, 24), { 8.5 }, 3700, 3000, 40, 550, 4, 4.0, 3.5, 5.5, 0.05, L::mono, 7.0, 1.0 },
        // Very basic amplifier spring: dark, nasal, short.
        { "Audition.wav", 1, 48000, 24, framesInWav (504659, 1, 24), { 15.2 }, 2400, 1500, 90, 600, 6, 1.6, 1.3, 2.1, 0.05, L::mono, 7.0, 1.0 },
        { "RV-1.wav", 1, 48000, 24, framesInWav (576044, 1, 24), { 28, 28, 28 }, 3200, 3300, 110, 260, 3, 2.0, 2.2, 3.2, 0.05, L::mono, 12.0, 1.0 },
        // The smallest spring: a short, boomy echo, yet still a spring.
        { "EchoBox.wav", 1, 44100, 16, framesInWav (89432, 1, 16), { 5 }, 2300, 1300, 180, 260, 0, 0.6, 0.45, 0.7, 0.03, L::mono, 7.0, 1.0 },
        { "HVS-1.wav", 1, 48000, 24, framesInWav (1588133, 1, 24), { 14, 14 }, 3300, 2500, 70, 190, 2, 5.0, 4.2, 6.0, 0.06, L::mono, 7.0, 1.0 },
        // Guitar-amplifier tanks.
        { "Twin.wav", 1, 48000, 24, framesInWav (944168, 1, 24), { 23.5, 23.5, 23.5 }, 3400, 2700, 95, 180, 3, 3.0, 2.5, 3.6, 0.05, L::mono, 6.5, 1.19 },
        { "Meza.wav", 1, 48000, 24, framesInWav (847322, 1, 24), { 24, 24, 24 }, 2900, 1700, 95, 150, 3, 2.7, 2.2, 3.2, 0.05, L::mono, 6.5, 1.15 },
        // Valve unit with the longest springs: slow, deep chirps.
        { "Spacexpander.wav", 1, 48000, 24, framesInWav (1783950, 1, 24), { 35.5, 35.5 }, 2800, 1800, 85, 110, 1.5, 5.6, 4.6, 6.8, 0.06, L::mono, 4.5, 0.9 },
        { "GR-1_stereo.wav", 2, 48000, 24, framesInWav (3023114, 2, 24), { 29, 29, 29, 29 }, 3500, 2600, 60, 130, 1.5, 4.8, 4.0, 5.8, 0.06, L::twoTanks, 4.5, 0.9 },
        { "SuperReverb76.wav", 1, 48000, 24, framesInWav (792044, 1, 24), { 29, 29 }, 2900, 2000, 90, 150, 0.5, 2.3, 2.0, 3.0, 0.05, L::mono, 2.5, 0.9 },
        // Modern tank: clean and bright.
        { "Springray.wav", 1, 48000, 24, framesInWav (864044, 1, 24), { 28, 28, 28 }, 4000, 3500, 70, 140, 1, 2.8, 2.3, 3.3, 0.05, L::mono, 1.5, 0.85 },
        { "Springray_stereo.wav", 2, 48000, 24, framesInWav (1728044, 2, 24), { 28, 28, 28 }, 4000, 3500, 70, 140, 1, 2.8, 2.3, 3.3, 0.05, L::spread, 1.5, 0.85 },
        { "Synthi.wav", 1, 48000, 24, framesInWav (1296044, 1, 24), { 24, 24 }, 2900, 2200, 90, 180, 2, 4.1, 3.4, 4.9, 0.05, L::mono, 1.5, 0.9 },
    };

    return designs;
}

std::vector<SpringVoice> springVoices (const SpringUnitDesign& design)
{
    // A wave takes about a millisecond per centimetre of spring at low frequencies.
    constexpr double secondsPerCm = 1.0e-3;

    // Tanks pair springs of unlike wire and pitch, so that their echoes interleave instead of
    // piling up: each position in a tank has its own delay, damping and share.
    constexpr double delays[] = { 1.0, 1.22, 0.86 };
    constexpr double decays[] = { 1.0, 0.82, 0.9 };
    constexpr double weights[] = { 1.0, 0.8, 0.7 };

    const auto count = design.springLengthsCm.size();
    const auto tankSize = count >= 4 ? count / 2 : count;
    std::vector<SpringVoice> voices;

    for (size_t i = 0; i < count; ++i)
    {
        const auto position = (i % tankSize) % std::size (delays);
        const auto secondTank = i >= tankSize;
        // The second tank is wound a little apart again: its echoes fall between the first's.
        const auto tankDelay = secondTank ? 1.07 : 1.0;
        voices.push_back ({ design.springLengthsCm[i] * secondsPerCm * delays[position] * tankDelay,
                            decays[position] * (secondTank ? 0.95 : 1.0), weights[position], secondTank });
    }

    return voices;
}
} // namespace media
