#include "tests/engine/EngineTestSupport.h"

using namespace vorla::test;

namespace
{
// Output peak of the last of many blocks of a steady sine, after a +12 dB bell
// was set and `interrupt` ran one block into its glide.
float settledPeakAfter (const std::function<void (VorlaZoralClipperProcessor&)>& interrupt)
{
    auto processor = makeProcessor();
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->prepareToPlay (48000.0, 512);
    setPlain (*processor, vorla::ids::inputGainDb, -30.0f);
    setBand (*processor, vorla::ids::outBand, 2, vorla::bandTypeBell, 1000.0f, 12.0f, 1.0f);

    juce::AudioBuffer<float> buffer (2, 64);
    int position = 0;

    const auto run = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (position + i) / 48000.0));

        position += 64;
        process (*processor, buffer);
    };

    run();
    interrupt (*processor);

    for (int block = 0; block < 200; ++block)
        run();

    return buffer.getMagnitude (0, 0, 64);
}
} // namespace

// A host's reset (a VST3 host sends one on every transport stop) must not leave
// an EQ glide stopped half way: the curve reaches the band's setting again.
TEST (ResetRecovery, EqGlideResumesAfterReset)
{
    const float undisturbed = settledPeakAfter ([] (auto&) {});
    const float afterReset = settledPeakAfter ([] (auto& processor) { processor.reset(); });
    const float afterNonFiniteBlock = settledPeakAfter ([] (auto& processor)
    {
        juce::AudioBuffer<float> blast (2, 64);
        blast.clear();
        blast.setSample (0, 10, std::numeric_limits<float>::infinity());
        blast.setSample (1, 20, 1.0e30f);
        process (processor, blast);
    });

    EXPECT_GT (undisturbed, 0.1f);
    EXPECT_NEAR (afterReset, undisturbed, undisturbed * 0.01f);
    EXPECT_NEAR (afterNonFiniteBlock, undisturbed, undisturbed * 0.01f);
}
