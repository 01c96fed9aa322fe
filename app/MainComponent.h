#pragma once

#include "ArtListBox.h"
#include "ArticulationCommands.h"
#include "ArticulationHost.h"
#include "AudioDemoSetupPage.h"
#include "AuditionChain.h"
#include "AuditionControls.h"
#include "BrowserFolder.h"
#include "DeviceHandling.h"
#include "EditHistory.h"
#include "FileBrowser.h"
#include "InstrumentFileCommands.h"
#include "OpenFileWatch.h"
#include "PanelStack.h"
#include "RecentInstruments.h"
#include "SampleDrops.h"
#include "UserDialogs.h"
#include "VelocityKeyboard.h"
#include "WindowControls.h"

#include <juce_audio_utils/juce_audio_utils.h>

/**
    The window's content: the one place that builds the window's parts and wires them
    together. It owns, for the program's whole life, the sound (the model, the device and the
    audition chain), the file browser, the articulation list, the stack of articulation panels,
    the audio settings page, and the units that act on them: InstrumentFileCommands,
    ArticulationCommands, AuditionControls, DeviceHandling, EditHistory. Buttons and keys reach
    those units through the window's commands.
*/
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::ApplicationCommandTarget,
                      public ArticulationHost,
                      private juce::ChangeListener,
                      private juce::Timer,
                      private juce::Slider::Listener
{
public:
    explicit MainComponent (UserDialogs& dialogs = UserDialogs::get());
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override;

    // The window's commands
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override;
    bool perform (const InvocationInfo& info) override;
    /** The commands of this window, which its buttons and its key mappings invoke. */
    juce::ApplicationCommandManager& commandManager() { return commands; }

    // What the panels and cells reach through ArticulationHost
    juce::Point<int> hostSize() const override { return { getWidth(), getHeight() }; }
    CInstrument* editedInstrument() override { return chain.instrumentModel.get(); }
    /** A cell's click: the sample into the chain, then "PLAY" off and on again. */
    void auditionWave (int waveIndex) override;
    SampleDrops* sampleDrops() override { return &drops; }
    AuditionProgress auditionProgress() override { return chain.progress(); }
    SampleEnvelopes* sampleEnvelopes() override { return &chain.envelopes; }

    /** Quit and the window's close button: ends the program once the user's work is safe. */
    void requestQuit();
    /** Opens the instrument named on a command line (this program's, or a later start's),
        paths taken from `workingDirectory`, after asking about unsaved changes. False when
        the line names no file or it was not opened. */
    bool openFromCommandLine (const juce::String& commandLine,
                              const juce::File& workingDirectory = juce::File::getCurrentWorkingDirectory());

    /** Where and how the settings file is kept: its name, folder, format and save delay. */
    static juce::PropertiesFile::Options settingsOptions();

    /** What the tests read beside the window's child components: the sound chain (device,
        transport, player and model), the panels and the history of edits. */
    AuditionChain& sound() { return chain; }
    PanelStack& articulationPanels() { return panels; }
    EditHistory& editHistory() { return history; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider*) override;
    /** Every command button invokes its command through the command manager. */
    void connectButtonsToCommands();
    /** Paints the whole window again once the current message is done. */
    void repaintWindowSoon();
    /** Where the articulation panels show: above the keyboard when it is shown. */
    juce::Rectangle<int> articulationArea() const;
    void fileBrowserAnnounced();

    UserDialogs& dialogs;
    /** Goes last: no thread may still reach the model or the chain when it is deleted. */
    AuditionChain chain;
    /** Before the buttons, which stop listening to it when they go. */
    juce::ApplicationCommandManager commands;
    juce::ApplicationProperties settings;
    VelocityKeyboard keyboard{chain.player.getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard};
    AudioDemoSetupPage audioSetupPage{chain.audioDevices};
    WindowControls controls{*this};
    ArtListBox articulationList{this};
    FileBrowser fileBrowser;
    /** The panels; they go before the controls they might refer to (declared after them). */
    PanelStack panels{*this, articulationList};
    EditHistory history;
    BrowserFolder browserFolder{fileBrowser, settings, dialogs};
    RecentInstruments recentInstruments{settings};
    /** Before the file commands and the device, which tell it of the changes they told of. */
    OpenFileWatch openFileWatch{chain, panels, dialogs};
    InstrumentFileCommands fileCommands{chain, panels, history, browserFolder, recentInstruments, dialogs, openFileWatch};
    DeviceHandling deviceHandling{chain, settings, dialogs, openFileWatch};
    /** Dropped samples being read; before the panels go, it has stopped its workers. */
    SampleDrops drops{*this};
    ArticulationCommands articulationCommands{panels, history, dialogs, drops};
    AuditionControls auditionControls{chain, panels, *controls.playButton, *controls.volumeSlider, *controls.gainLabel};
    /** Windows on the desktop at the last tick; see timerCallback. */
    int desktopWindows = 0;
};
