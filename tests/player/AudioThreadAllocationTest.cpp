// Counts the heap allocations made while the engine renders: the audio thread must make none,
// whatever the MIDI holds (long system exclusive messages, the pedal, stolen voices).
#include "InstrumentData.h"
#include "PlayerFixtures.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace
{
// The flag is thread_local, so only allocations made on the thread that sets it are counted;
// allocations by other threads are ignored.
thread_local bool counting = false;
std::atomic<int> allocations{0};

// A zero-byte request is turned into a 1-byte malloc, so a valid pointer comes back. If malloc
// fails, the program aborts instead of throwing, and the nothrow forms abort too.
void* allocate (std::size_t size)
{
    if (counting)
        allocations.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    std::abort();
}
} // namespace

// Each replaced global new passes through allocate, and each delete calls free to match the malloc
// behind it.
void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
// Every form that the library's delete may meet is ours, so that each pair matches.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate (size);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}

using namespace PlayerFixtures;

// Two articulations are built, one at each level, each holding a 4096-frame and a 300-frame
// sample. A single first block then carries a 1 MiB system exclusive message, pedal down and up,
// 40 note-ons alternating between 36 and 37, a note-off, All Notes Off and All Sound Off. Twenty
// blocks must start exactly 40 notes and allocate nothing.
TEST (AudioThread, RenderingAllocatesNothingWhateverTheMidiHolds)
{
    auto instrument = std::make_shared<CInstrument> ((unsigned int)kRate);
    for (float level : {0.25f, 0.5f})
    {
        instrument->articulations.emplace_back();
        addLayer (instrument->articulations.back(), 0, 1.0f, 1.0f, 0.05f, 0.05f,
                  {addConstant (instrument->wavePool, level, 4096), addConstant (instrument->wavePool, level, 300)});
    }
    InstrumentPlayer player (8);
    player.prepareToPlay (kBlock, kRate);
    player.setInstrument (instrument, -1);

    // Made before counting starts, as a host's buffer would be.
    std::vector<juce::uint8> sysex (1 << 20, 0x22);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex.data(), (int)sysex.size()), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 1);
    for (int k = 0; k < 40; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + k % 2, (juce::uint8)100), 2 + k);
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 50);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 60);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 70);
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 80);
    juce::AudioBuffer<float> out (2, kBlock);
    juce::MidiBuffer none;

    const int64_t started = player.notesStarted();
    // Counting is on only around the render loop, so building the instrument, the system exclusive
    // vector and the MIDI buffers is not counted.
    counting = true;
    for (int block = 0; block < 20; ++block)
        player.renderNextBlock (out, 0, kBlock, block == 0 ? midi : none);
    counting = false;

    EXPECT_EQ (player.notesStarted() - started, 40);
    EXPECT_EQ (allocations.load(), 0);
}
