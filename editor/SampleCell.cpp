#include "SampleCell.h"

#include "Articulation.h"
#include "InstrumentData.h"
#include "ArticulationHost.h"
#include "EnvelopePainter.h"
#include "SampleEnvelopes.h"
#include "SampleFileSource.h"
#include "UserDialogs.h"
#include "WaveLevel.h"

#include <climits>

SampleCell::SampleCell (int slot, Articulation* o)
    : slotNumber (slot), owner (o)
{
    setCellInfos ({});
}

SampleCell::~SampleCell()
{
    stopTimer();
}

CInstrument* SampleCell::instrument() const
{
    if (owner == nullptr || owner->mainComponent == nullptr)
        return nullptr;
    return owner->mainComponent->editedInstrument();
}

//==============================================================================
// Content

bool SampleCell::setCellInfos (const juce::String& path, juce::String* refusal)
{
    bool used = true;
    if (path.isEmpty())
    {
        // The sample stays: a blank token (the browser's ".." row) only clears the text.
        displayText = {};
    }
    else if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
    {
        waveIndex = -1;
        displayText = {};

        unsigned long index = 0;
        auto* model = instrument();
        if (model != nullptr && model->loadWaveToPool (path.toRawUTF8(), index) && index <= (unsigned long) INT_MAX)
        {
            waveIndex = (int) index;
            CalcRMS();
            model->wavePool.SetDisplayName (index, juce::File (path).getFileNameWithoutExtension().toRawUTF8());
            updateDisplayText();
        }
        else if (model != nullptr)
        {
            used = false;
            if (refusal != nullptr)
                *refusal = model->lastError.empty() ? juce::String ("it could not be read as a sample")
                                                    : juce::String::fromUTF8 (model->lastError.c_str());
        }
    }
    else
    {
        used = false;
        if (refusal != nullptr)
            *refusal = "it is not a file";
    }

    repaint();
    sendChangeMessage();
    return used;
}

void SampleCell::setCellInfoFromInstrument (int index, const juce::String&)
{
    waveIndex = index;
    displayText = {};
    repaint();
    sendChangeMessage();

    if (index == -1)
        return;

    CalcRMS();
    updateDisplayText();
    repaint();
    sendChangeMessage();
}

void SampleCell::updateDisplayText()
{
    juce::String name;
    if (auto* model = instrument())
        name = juce::String::fromUTF8 (model->wavePool.GetDisplayName ((unsigned long) waveIndex).c_str());
    displayText = name + " (Ampl:" + juce::String (level, 2) + ")";
}

void SampleCell::CalcRMS()
{
    auto* model = instrument();
    if (model == nullptr)
        return;

    level = CWaveLevel::Measure (*model->wavePool.ReplyWaveData ((unsigned long) waveIndex));
}

//==============================================================================
// Mouse

void SampleCell::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown() && owner != nullptr
        && UserDialogs::get().askOkCancel (juce::MessageBoxIconType::WarningIcon, {}, "Empty Cell ?"))
        owner->fillCells (slotNumber, {}, -1);

    if (owner != nullptr && owner->playOnClickToggle != nullptr && owner->playOnClickToggle->getToggleState())
    {
        const bool useVelocity = owner->useVelocityToggle != nullptr && owner->useVelocityToggle->getToggleState();
        owner->setVelocityVolume (useVelocity ? slotNumber : 0);

        auto* main = owner->mainComponent;
        if (waveIndex != -1 && main != nullptr)
        {
            main->auditionWave (waveIndex);
            auditionStart = main->auditionProgress().start;
            playPosition = 0.0;
        }
    }

    if (owner != nullptr)
    {
        owner->selectedSlot = slotNumber;
        owner->repaint();
    }

    // The timer runs only while the cell flashes or its audition plays: JUCE moves every timer
    // through its queue at each fire, so a permanent timer per cell made a large grid busy
    // while idle.
    flashCountdown = kFlashTicks;
    startTimer (kFlashIntervalMs);
    repaint();
}

void SampleCell::mouseDrag (const juce::MouseEvent& e)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    // An empty description: the target recognises a cell by the source component.
    container->startDragging (juce::String(), this, juce::ScaledImage(), false, nullptr, &e.source);
}

void SampleCell::mouseUp (const juce::MouseEvent&)
{
    repaint();
}

void SampleCell::timerCallback()
{
    const bool flashing = flashCountdown > 0;
    if (flashing)
        --flashCountdown;
    const int shownX = playPosition >= 0.0 ? EnvelopePainter::playPositionX (playPosition, envelopeArea()) : -1;
    const bool playing = followAudition();
    if (flashCountdown <= 0 && ! playing)
        stopTimer();
    // Only this cell, and only when something in it moved.
    const int x = playPosition >= 0.0 ? EnvelopePainter::playPositionX (playPosition, envelopeArea()) : -1;
    if (flashing || x != shownX)
        repaint();
}

bool SampleCell::followAudition()
{
    if (auditionStart == 0)
        return false;
    auto* main = owner != nullptr ? owner->mainComponent : nullptr;
    const auto progress = main != nullptr ? main->auditionProgress() : AuditionProgress {};
    // Another audition started since, or this one ended or was stopped.
    if (progress.start != auditionStart || ! progress.playing)
    {
        auditionStart = 0;
        playPosition = -1.0;
        return false;
    }
    playPosition = progress.fraction;
    return true;
}

//==============================================================================
// Drag and drop

bool SampleCell::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void SampleCell::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void SampleCell::itemDragMove (const SourceDetails&) {}

void SampleCell::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void SampleCell::itemDropped (const SourceDetails& details)
{
    auto* source = details.sourceComponent.get();
    const auto description = details.description.toString();

    if (auto* sourceCell = dynamic_cast<SampleCell*> (source))
    {
        // A swap: the source takes this cell's sample (or emptiness), then this cell the
        // source's. Each cell is filled through its own panel.
        const int w = sourceCell->waveIndex;
        if (sourceCell->owner != nullptr)
            sourceCell->owner->fillCells (sourceCell->slotNumber, {}, waveIndex);
        if (owner != nullptr)
            owner->fillCells (slotNumber, description, w);
    }
    else if (dynamic_cast<SampleFileSource*> (source) != nullptr)
    {
        if (owner != nullptr)
            owner->fillCells (slotNumber, description, -1);
    }

    dragHover = false;
    repaint();
}

bool SampleCell::isInterestedInFileDrag (const juce::StringArray&)
{
    // Whatever is dropped is judged per file, as for a browser drop.
    return true;
}

void SampleCell::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SampleCell::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SampleCell::filesDropped (const juce::StringArray& files, int, int)
{
    dragHover = false;
    repaint();

    // An empty description would empty the cell; a drop of nothing changes nothing.
    if (files.isEmpty() || owner == nullptr)
        return;

    // The browser's description format: each path quoted, joined by single spaces.
    juce::StringArray quoted;
    for (const auto& file : files)
        quoted.add (file.quoted());
    owner->fillCells (slotNumber, quoted.joinIntoString (" "), -1);
}

//==============================================================================
// Painting

std::shared_ptr<const CWavePeaks> SampleCell::envelope()
{
    auto* main = owner != nullptr ? owner->mainComponent : nullptr;
    if (waveIndex < 0 || main == nullptr)
        return nullptr;
    auto* envelopes = main->sampleEnvelopes();
    auto* model = main->editedInstrument();
    if (envelopes == nullptr || model == nullptr)
        return nullptr;
    const auto& wave = *model->wavePool.ReplyWaveData ((unsigned long) waveIndex);
    if (wave.ReplySamplesCount() == 0)
        return nullptr;
    return envelopes->peaksFor (wave, *this);
}

void SampleCell::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour ((juce::uint8) 166, (juce::uint8) 170, (juce::uint8) 186, 0.8f));
    g.fillRect (getLocalBounds());

    // Behind everything else: the text stays readable over it.
    if (const auto peaks = envelope())
        EnvelopePainter::paint (g, *peaks, envelopeArea());
    if (playPosition >= 0.0)
        EnvelopePainter::paintPlayPosition (g, playPosition, envelopeArea());

    g.setColour (juce::Colours::green);
    g.drawRect (getLocalBounds(), 1);

    if (dragHover)
    {
        g.setColour (juce::Colours::red);
        g.drawRect (getLocalBounds(), 3);
    }

    if (owner != nullptr && owner->selectedSlot == slotNumber && flashCountdown <= 0)
    {
        g.setColour (juce::Colours::darkblue);
        g.drawRect (getLocalBounds(), 2);
    }

    if (flashCountdown > 0)
    {
        // From 174 at the click down to 48 at the last tick: a yellow that darkens.
        const auto c = (juce::uint8) ((flashCountdown * 18 + 30) % 256);
        g.setColour (juce::Colour (c, c, (juce::uint8) 0));
        g.drawRect (getLocalBounds(), 3);
    }

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f, juce::Font::plain));
    // Clear of the slot number in the top-left corner (x 4 to 22): a name drawn from x 10
    // ran into it, and "2" beside "25671_..." read "225671_...".
    constexpr int kTextLeft = 26;
    g.drawFittedText (displayText, kTextLeft, 0, getWidth() - kTextLeft - 6, getHeight(),
                      juce::Justification::horizontallyCentred, 4, 0.7f);

    g.setColour (juce::Colours::darkgrey);
    g.setFont (juce::Font (11.0f, juce::Font::plain));
    g.drawFittedText (juce::String (slotNumber), 4, 2, 18, 11, juce::Justification::left, 11, 0.7f);
}
