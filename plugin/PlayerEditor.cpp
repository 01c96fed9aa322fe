#include "PlayerEditor.h"

#include "PlayerProcessor.h"

namespace
{
/** The mode list's id for kit mode; articulation N has id N + 2 (a ComboBox id is never 0). */
constexpr int kKitId = 1;

bool isInstrumentFile (const juce::String& path)
{
    return path.endsWithIgnoreCase (".kci");
}
} // namespace

PlayerEditor::PlayerEditor (PlayerProcessor& processor) : juce::AudioProcessorEditor (processor), player (processor)
{
    // Ids let a host's automation and the tests find the parts.
    openButton.setComponentID ("open");
    fileLabel.setComponentID ("file");
    mode.setComponentID ("mode");
    articulationList.setComponentID ("articulations");
    message.setComponentID ("message");
    meter.setComponentID ("meter");
    openButton.onClick = [this] { chooseFile(); };
    addAndMakeVisible (openButton);
    fileLabel.setMinimumHorizontalScale (0.6f);
    addAndMakeVisible (fileLabel);
    mode.onChange = [this] { modeChosen(); };
    addAndMakeVisible (mode);
    articulationList.setMultiLine (true);
    articulationList.setReadOnly (true);
    articulationList.setCaretVisible (false);
    addAndMakeVisible (articulationList);
    message.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (message);
    addAndMakeVisible (meter);
    setResizable (true, false);
    setSize (520, 380);
    refresh();
    startTimerHz (30);
}

PlayerEditor::~PlayerEditor() = default;

void PlayerEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void PlayerEditor::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto top = area.removeFromTop (28);
    openButton.setBounds (top.removeFromLeft (90));
    top.removeFromLeft (8);
    fileLabel.setBounds (top);
    area.removeFromTop (6);
    mode.setBounds (area.removeFromTop (26));
    area.removeFromTop (6);
    meter.setBounds (area.removeFromBottom (20));
    area.removeFromBottom (6);
    message.setBounds (area.removeFromBottom (40));
    area.removeFromBottom (6);
    articulationList.setBounds (area);
}

bool PlayerEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& file : files)
        if (isInstrumentFile (file))
            return true;
    return false;
}

void PlayerEditor::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& file : files)
        if (isInstrumentFile (file))
        {
            player.choose (file, player.getLoader().articulation());
            return;
        }
}

void PlayerEditor::chooseFile()
{
    const auto current = juce::File (player.getLoader().file());
    chooser = std::make_unique<juce::FileChooser> ("Choose an instrument", current.getParentDirectory(), "*.kci");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this] (const juce::FileChooser& done)
                          {
                              const auto file = done.getResult();
                              if (file != juce::File())
                                  player.choose (file.getFullPathName(), player.getLoader().articulation());
                          });
}

void PlayerEditor::modeChosen()
{
    const int id = mode.getSelectedId();
    if (id == 0)
        return;
    player.choose (player.getLoader().file(), id == kKitId ? -1 : id - 2);
}

void PlayerEditor::timerCallback()
{
    meter.show (player.takePeak (0), player.takePeak (1));
    refresh();
}

void PlayerEditor::refresh()
{
    auto& loader = player.getLoader();
    const int changes = loader.changeCount();
    const auto file = loader.file();
    const int articulation = loader.articulation();
    if (changes == seenChanges && file == seenFile && articulation == seenArticulation)
        return;
    seenChanges = changes;
    seenFile = file;
    seenArticulation = articulation;

    fileLabel.setText (file.isEmpty() ? juce::String ("No instrument") : file, juce::dontSendNotification);
    message.setText (loader.message(), juce::dontSendNotification);

    const auto names = loader.articulationNames();
    mode.clear (juce::dontSendNotification);
    mode.addItem ("Kit: articulation i on key " + juce::String (InstrumentPlayer::kKitFirstKey) + " + i", kKitId);
    for (int i = 0; i < names.size(); ++i)
        mode.addItem ("Articulation " + juce::String (i) + " on every key: " + names[i], i + 2);
    mode.setSelectedId (articulation < 0 ? kKitId : articulation + 2, juce::dontSendNotification);

    juce::String list;
    for (int i = 0; i < names.size(); ++i)
    {
        juce::String keys;
        if (articulation < 0)
        {
            const int key = InstrumentPlayer::kKitFirstKey + i;
            keys = key < 128 ? juce::MidiMessage::getMidiNoteName (key, true, true, 3) + " (" + juce::String (key) + ")"
                             : juce::String ("no key");
        }
        else
            keys = i == articulation ? "every key" : "-";
        list << juce::String (i) << "  " << keys.paddedRight (' ', 12) << "  " << names[i] << "\n";
    }
    articulationList.setText (list, false);
}
