// Runs a recorded input through the effect linked directly, without any plug-in
// wrapper, as the reference for the output of the built plug-ins.
//
//     VorlaReferenceRender <state file> <input file> <output file> <preroll blocks>
//
// The state file holds the effect's state block; the input and output files
// hold two channels of raw 32-bit floats, channel after channel. The effect is
// prepared at 48000 Hz with 512-sample blocks, the state restored, `preroll`
// silent blocks processed, then the input in 512-sample blocks.
#include <JuceHeader.h>

#include <cstdio>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio)
{
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int length = juce::jmin (blockSize, audio.getNumSamples() - start);
        block.setSize (numChannels, length, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, length);

        midi.clear();
        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, length);
    }
}

int render (const juce::File& stateFile, const juce::File& inputFile, const juce::File& outputFile, int prerollBlocks)
{
    juce::MemoryBlock state, input;

    if (! stateFile.loadFileAsData (state) || ! inputFile.loadFileAsData (input))
        return 2;

    const int numSamples = (int) (input.getSize() / (sizeof (float) * numChannels));

    if (numSamples <= 0)
        return 2;

    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    processor->setStateInformation (state.getData(), (int) state.getSize());

    juce::AudioBuffer<float> silence (numChannels, prerollBlocks * blockSize);
    silence.clear();
    processInBlocks (*processor, silence);

    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        audio.copyFrom (ch, 0, static_cast<const float*> (input.getData()) + ch * numSamples, numSamples);

    processInBlocks (*processor, audio);
    processor->releaseResources();

    juce::MemoryBlock output;

    for (int ch = 0; ch < numChannels; ++ch)
        output.append (audio.getReadPointer (ch), sizeof (float) * (size_t) numSamples);

    return outputFile.replaceWithData (output.getData(), output.getSize()) ? 0 : 3;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: %s <state file> <input file> <output file> <preroll blocks>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return render (juce::File (argv[1]), juce::File (argv[2]), juce::File (argv[3]), juce::String (argv[4]).getIntValue());
}
