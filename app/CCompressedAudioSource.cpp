// Stand-in until the player lands.
#include "CCompressedAudioSource.h"

CCompressedAudioSource::CCompressedAudioSource (int, CWaveData& w) : wave (w) {}
void CCompressedAudioSource::prepareToPlay (int, double) {}
void CCompressedAudioSource::releaseResources() {}
void CCompressedAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info) { info.clearActiveBufferRegion(); }
void CCompressedAudioSource::setNextReadPosition (juce::int64 position) { nextReadPosition = position; }
juce::int64 CCompressedAudioSource::getNextReadPosition() const { return nextReadPosition; }
juce::int64 CCompressedAudioSource::getTotalLength() const { return wave.ReplyFramesCount(); }
bool CCompressedAudioSource::isLooping() const { return false; }
