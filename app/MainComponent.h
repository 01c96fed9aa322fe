#pragma once

#include "ArticulationHost.h"
#include "ArticulationNames.h"
#include "AudioDemoSetupPage.h"
#include "EditHistory.h"
#include "InstrumentData.h"
#include "InstrumentPlayer.h"
#include "PlayerMidiFeed.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

class Articulation;
class ArtListBox;
class FileBrowser;
class Instrument;

/**
    The window's content. Owns, for the program's whole life, the audio device manager and
    the audition chain, the instrument model with its sample pool, the file browser, the
    articulation list, the stack of articulation panels and the audio settings page.
*/
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::ChangeListener,
                      public juce::Timer,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public ArticulationHost,
                      private PlayerMidiFeed
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    // Audition (the player runs on the audio thread; everything here on the message thread)
    void loadFileIntoTransport (const juce::File& file);
    void loadCompressedDataIntoTransport (int waveIndex);
    /** Stops the audition and deletes its source, so that no thread reads a pool sample;
        run before the model's samples are reset, converted or replaced. */
    void stopAudition();
    /** Switches "PLAY" off and on again, which restarts the current audition from its start. */
    void restartPlayback();

    // What the panels and cells reach through ArticulationHost
    juce::Point<int> hostSize() const override { return { getWidth(), getHeight() }; }
    CInstrument* editedInstrument() override { return instrumentModel; }
    /** A cell's click: the sample into the chain, then "PLAY" off and on again. */
    void auditionWave (int waveIndex) override;

    // Transfer between the panels and the model
    bool PrepareInstrumentForSave();
    void fillDataFromInstrument (CInstrument& instrument);

    /** Asks "Save changes to the instrument?" when there are unsaved changes. True when the
        caller may go on: nothing to save, saved, or discarded; false for Cancel or a failed save. */
    bool confirmDiscardingChanges();
    /** Quit and the window's close button: ends the program once the user's work is safe. */
    void requestQuit();
    /** Undo and redo of the user's edits; false when there was nothing to undo or redo. */
    bool undoEdit();
    bool redoEdit();

    /** Hands the device's rate to the model, converting pooled samples when it changed.
        A rate of 0 (no device could be opened) keeps the model's rate. */
    void applyDeviceSampleRate();
    juce::PropertiesFile* settingsFile();
    /** Where and how the settings file is kept: its name, folder, format and save delay. */
    static juce::PropertiesFile::Options settingsOptions();

    juce::ApplicationProperties settings;
    /** Decodes the audition source ahead of the audio thread. */
    juce::TimeSliceThread readAheadThread { "Audition read-ahead" };
    juce::AudioDeviceManager audioDevices;
    juce::AudioSourcePlayer sourcePlayer;
    juce::AudioTransportSource transport;
    /** Plays the current articulation from MIDI inputs and the on-screen keyboard. */
    InstrumentPlayer player;
    /** Notes from the MIDI inputs enabled in the audio settings, for the player. */
    juce::MidiMessageCollector midiCollector;
    /** The audition and the player, into the one device output. */
    juce::MixerAudioSource mixer;
    juce::MidiKeyboardComponent keyboard { player.getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard };
    juce::PositionableAudioSource* auditionSource = nullptr;
    Articulation* currentArticulation = nullptr;
    Instrument* articulationStack = nullptr;
    CInstrument* instrumentModel = nullptr;
    AudioDemoSetupPage* audioSetupPage = nullptr;
    juce::TextButton* quitButton = nullptr;
    juce::TextButton* newArticulationButton = nullptr;
    juce::TextButton* deleteArticulationButton = nullptr;
    juce::TextButton* audioSetupButton = nullptr;
    juce::TextButton* selectDirectoryButton = nullptr;
    juce::Slider* volumeSlider = nullptr;
    juce::Label* volumeLabel = nullptr;
    juce::Label* articulationLabel = nullptr;
    juce::Label* playOnSelectLabel = nullptr;
    juce::ToggleButton* playOnSelectToggle = nullptr;
    juce::TextButton* playButton = nullptr;
    ArtListBox* articulationList = nullptr;
    /** The list's view of articulationStack. */
    std::unique_ptr<ArticulationNames> articulationNames;
    FileBrowser* fileBrowser = nullptr;
    juce::ArrowButton* moveUpButton = nullptr;
    juce::ArrowButton* moveDownButton = nullptr;
    juce::Label* gainLabel = nullptr;
    juce::TextButton* saveInstrumentButton = nullptr;
    juce::TextButton* openInstrumentButton = nullptr;
    juce::TextButton* newInstrumentButton = nullptr;
    juce::String browserBasePath { "/" };
    EditHistory history;
    /** Windows on the desktop at the last tick; see timerCallback. */
    int desktopWindows = 0;

private:
    void addArticulation();
    void deleteSelectedArticulation();
    void moveSelectedArticulation (int direction);
    void selectDirectory();
    /** True when the instrument was written. */
    bool saveInstrument();
    void openInstrument();
    void newInstrument();
    EditHistory::Snapshot captureEditor() const;
    void restoreEditor (const EditHistory::Snapshot& snapshot);
    /** Empties the cell last clicked in the shown articulation. */
    void emptySelectedCell();
    /** Paints the whole window again once the current message is done. */
    void repaintWindowSoon();
    /** Where the articulation panels show: above the keyboard when it is shown. */
    juce::Rectangle<int> articulationArea() const;
    /** The player follows the current articulation as it is now (soon after an edit). */
    void schedulePlayerProgram();
    void updatePlayerProgram();
    void nextBlock (juce::MidiBuffer& block, int numSamples) override;
    bool playerProgramPending = false;
    /** Asks, then deletes the articulation selected in the list. */
    void confirmDeleteSelectedArticulation();
    /** Loads a ".kci" into a separate model and takes it over only when the load succeeded;
        returns false (the editor and model untouched) otherwise. */
    bool openInstrumentFile (const juce::File& file);
    void handlePlayButton();
    void articulationSelectionChanged();
    void fileBrowserAnnounced();
    /** Keeps `currentArticulation` on the panel the list shows selected, or none. */
    void syncCurrentArticulation();
};
