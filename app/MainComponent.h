#pragma once

#include "ArticulationCommands.h"
#include "ArticulationHost.h"
#include "ArticulationNames.h"
#include "AudioDemoSetupPage.h"
#include "AuditionChain.h"
#include "AuditionControls.h"
#include "DeviceHandling.h"
#include "EditHistory.h"
#include "InstrumentFileCommands.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

class Articulation;
class ArtListBox;
class FileBrowser;
class Instrument;

/**
    The window's content: its layout and its commands. Owns, for the program's whole life,
    the sound (the model, the device and the audition chain: AuditionChain, a base so that
    they go after the controls), the file browser, the articulation list, the stack of
    articulation panels and the audio settings page. The commands on whole instruments and on
    the list of articulations, and the controls of the sound, are their own units
    (InstrumentFileCommands, ArticulationCommands, AuditionControls), which act through the
    members below.
*/
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::ChangeListener,
                      public juce::Timer,
                      public juce::Button::Listener,
                      public juce::Slider::Listener,
                      public ArticulationHost,
                      public AuditionChain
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

    // Audition (the chain itself is AuditionChain's)
    /** Switches "PLAY" off and on again, which restarts the current audition from its start. */
    void restartPlayback();

    // What the panels and cells reach through ArticulationHost
    juce::Point<int> hostSize() const override { return { getWidth(), getHeight() }; }
    CInstrument* editedInstrument() override { return instrumentModel.get(); }
    /** A cell's click: the sample into the chain, then "PLAY" off and on again. */
    void auditionWave (int waveIndex) override;

    // Transfer between the panels and the model
    bool PrepareInstrumentForSave();
    void fillDataFromInstrument (CInstrument& instrument);
    /** Brings the panel the list shows selected to the front, and the player to it. */
    void articulationSelectionChanged();

    /** Quit and the window's close button: ends the program once the user's work is safe. */
    void requestQuit();
    /** Undo and redo of the user's edits; false when there was nothing to undo or redo. */
    bool undoEdit();
    bool redoEdit();

    juce::PropertiesFile* settingsFile();
    /** Where and how the settings file is kept: its name, folder, format and save delay. */
    static juce::PropertiesFile::Options settingsOptions();

    juce::ApplicationProperties settings;
    /** Opens, changes and remembers the audio device. */
    DeviceHandling deviceHandling { *this, settings };
    juce::MidiKeyboardComponent keyboard { player.getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard };
    Articulation* currentArticulation = nullptr;
    std::unique_ptr<AudioDemoSetupPage> audioSetupPage;
    std::unique_ptr<juce::TextButton> quitButton;
    std::unique_ptr<juce::TextButton> newArticulationButton;
    std::unique_ptr<juce::TextButton> deleteArticulationButton;
    std::unique_ptr<juce::TextButton> audioSetupButton;
    std::unique_ptr<juce::TextButton> selectDirectoryButton;
    std::unique_ptr<juce::Slider> volumeSlider;
    std::unique_ptr<juce::Label> volumeLabel;
    std::unique_ptr<juce::Label> articulationLabel;
    std::unique_ptr<juce::Label> playOnSelectLabel;
    std::unique_ptr<juce::ToggleButton> playOnSelectToggle;
    std::unique_ptr<juce::TextButton> playButton;
    std::unique_ptr<ArtListBox> articulationList;
    std::unique_ptr<FileBrowser> fileBrowser;
    std::unique_ptr<juce::ArrowButton> moveUpButton;
    std::unique_ptr<juce::ArrowButton> moveDownButton;
    std::unique_ptr<juce::Label> gainLabel;
    std::unique_ptr<juce::TextButton> saveInstrumentButton;
    std::unique_ptr<juce::TextButton> openInstrumentButton;
    std::unique_ptr<juce::TextButton> newInstrumentButton;
    /** The panels; they go before the controls they might refer to (declared after them). */
    std::unique_ptr<Instrument> articulationStack;
    /** The list's view of articulationStack. */
    std::unique_ptr<ArticulationNames> articulationNames;
    juce::String browserBasePath { "/" };
    EditHistory history;
    InstrumentFileCommands fileCommands{ *this };
    ArticulationCommands articulationCommands{ *this };
    AuditionControls auditionControls{ *this };
    /** Windows on the desktop at the last tick; see timerCallback. */
    int desktopWindows = 0;

private:
    /** Paints the whole window again once the current message is done. */
    void repaintWindowSoon();
    /** Where the articulation panels show: above the keyboard when it is shown. */
    juce::Rectangle<int> articulationArea() const;
    void auditionStopped() override;
    void fileBrowserAnnounced();
    /** Keeps `currentArticulation` on the panel the list shows selected, or none. */
    void syncCurrentArticulation();
};
