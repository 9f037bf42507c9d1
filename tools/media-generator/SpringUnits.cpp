#include "SpringUnits.h"

namespace media
{
const std::vector<SpringUnitDesign>& springUnitDesigns()
{
    using L = StereoLayout;

    // file, channels, rate, bits, frames (from the file's size),
    // nominal spring lengths (cm; each spring gets its own small tolerance), transition, damping,
    // highpass, boom Hz / dB, decay, dispersion, diffuse, layout, and the waveform view's gain for
    // the unit (the model table's display gain), which sets the file's peak level
    static const std::vector<SpringUnitDesign> designs {
        // Two drainpipe tanks of three long springs: long, even, bright enough.
        { "GBS.wav", 1, 48000, 24, framesInWav (2162915, 1, 24), { 28, 28, 28, 28, 28, 28 }, 3800, 2600, 70, 140, 2, 0.42, 1.0, 0.10, L::mono, 12.0 },
        { "GBS_stereo.wav", 2, 48000, 24, framesInWav (4318820, 2, 24), { 28, 28, 28, 28, 28, 28 }, 3800, 2600, 70, 140, 2, 0.42, 1.0, 0.10, L::twoTanks, 12.0 },
        // Tape-echo tanks: raw, short springs, one shorter than the others.
        { "RE-201.wav", 1, 48000, 24, framesInWav (544688, 1, 24), { 15.5, 15.5, 12.7 }, 2700, 1300, 80, 150, 3, 0.45, 1.1, 0.10, L::mono, 9.0 },
        { "RE-201_bright.wav", 1, 48000, 24, framesInWav (834392, 1, 24), { 15.5, 15.5, 12.7 }, 3500, 3200, 80, 160, 1, 0.45, 1.2, 0.10, L::mono, 5.0 },
        { "RE-200.wav", 1, 48000, 24, framesInWav (896544, 1, 24), { 15.5, 15.5, 12.7 }, 3100, 2000, 80, 150, 2, 0.45, 1.15, 0.10, L::mono, 6.0 },
        // Studio-modded home-stereo unit: two mid-length springs, clear top.
        { "SR-202W.wav", 1, 48000, 24, framesInWav (1929890, 1, 24), { 14.5, 14.5 }, 4200, 3600, 90, 200, 1, 0.40, 1.0, 0.10, L::mono, 8.0 },
        { "HR-12.wav", 1, 48000, 24, framesInWav (1440866, 1, 24), { 28, 28 }, 3300, 2200, 80, 170, 3, 0.42, 1.1, 0.10, L::mono, 15.0 },
        // Eurorack module: three short springs, bright and splashy.
        { "A-199.wav", 1, 48000, 24, framesInWav (2014253, 1, 24), { 8, 8, 8 }, 4700, 4200, 90, 400, 2, 0.30, 1.6, 0.10, L::mono, 15.5 },
        { "REV-25.wav", 1, 48000, 24, framesInWav (724796, 1, 24), { 15.2 }, 3000, 2000, 100, 220, 3, 0.45, 1.1, 0.10, L::mono, 7.0 },
        // Tiny battery unit: one short spring, thin and metallic.
        { "RA-844.wav", 1, 48000, 24, framesInWav (1437581, 1, 24), { 8.5 }, 3600, 3000, 180, 500, 4, 0.32, 1.8, 0.10, L::mono, 7.0 },
        { "Audition.wav", 1, 48000, 24, framesInWav (504659, 1, 24), { 15.2 }, 2500, 1500, 90, 250, 5, 0.45, 1.1, 0.10, L::mono, 7.0 },
        { "RV-1.wav", 1, 48000, 24, framesInWav (576044, 1, 24), { 28, 28, 28 }, 3500, 2800, 75, 160, 1, 0.45, 1.0, 0.10, L::mono, 12.0 },
        // The smallest spring: a short, boomy echo.
        { "EchoBox.wav", 1, 44100, 16, framesInWav (89432, 1, 16), { 5 }, 2200, 1100, 60, 170, 6, 0.45, 1.2, 0.05, L::mono, 7.0 },
        { "HVS-1.wav", 1, 48000, 24, framesInWav (1588133, 1, 24), { 14, 14 }, 3200, 2400, 90, 190, 2, 0.40, 1.1, 0.10, L::mono, 7.0 },
        // Guitar-amplifier tanks.
        { "Twin.wav", 1, 48000, 24, framesInWav (944168, 1, 24), { 23.5, 23.5, 23.5 }, 3400, 2600, 90, 180, 3, 0.45, 1.0, 0.10, L::mono, 6.5 },
        { "Meza.wav", 1, 48000, 24, framesInWav (847322, 1, 24), { 24, 24, 24 }, 3100, 1900, 85, 160, 4, 0.45, 1.0, 0.10, L::mono, 6.5 },
        // Valve unit with the longest springs: slow, deep chirps.
        { "Spacexpander.wav", 1, 48000, 24, framesInWav (1783950, 1, 24), { 35.5, 35.5 }, 2800, 1800, 60, 120, 3, 0.42, 1.0, 0.10, L::mono, 4.5 },
        { "GR-1_stereo.wav", 2, 48000, 24, framesInWav (3023114, 2, 24), { 29, 29, 29, 29 }, 3300, 2300, 75, 150, 2, 0.42, 1.0, 0.10, L::twoTanks, 4.5 },
        { "SuperReverb76.wav", 1, 48000, 24, framesInWav (792044, 1, 24), { 29, 29 }, 3000, 2100, 80, 150, 3, 0.45, 1.0, 0.10, L::mono, 2.5 },
        // Modern tank: clean and bright.
        { "Springray.wav", 1, 48000, 24, framesInWav (864044, 1, 24), { 28, 28, 28 }, 3900, 3400, 70, 140, 1, 0.45, 1.0, 0.08, L::mono, 1.5 },
        { "Springray_stereo.wav", 2, 48000, 24, framesInWav (1728044, 2, 24), { 28, 28, 28 }, 3900, 3400, 70, 140, 1, 0.45, 1.0, 0.08, L::spread, 1.5 },
        { "Synthi.wav", 1, 48000, 24, framesInWav (1296044, 1, 24), { 24, 24 }, 2900, 2200, 90, 180, 2, 0.42, 1.2, 0.10, L::mono, 1.5 },
    };

    return designs;
}
} // namespace media
