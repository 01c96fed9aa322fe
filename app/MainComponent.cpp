#include "MainComponent.h"

#include "CommandLineFile.h"
#include "WindowCommands.h"

namespace
{
/** The on-screen keyboard's strip, shown once the window is tall enough for it. */
constexpr int kKeyboardHeight = 72;
constexpr int kKeyboardMinimumHeight = 627 + kKeyboardHeight + 8;
} // namespace

MainComponent::MainComponent (UserDialogs& d) : dialogs (d)
{
    settings.setStorageParameters (settingsOptions());

    audioSetupPage.setComponentID ("audioSetupPage");
    addChildComponent (audioSetupPage);

    articulationList.setName ("new component");
    articulationList.setComponentID ("articulations");
    addAndMakeVisible (articulationList);
    fileBrowser.setName ("new component");
    fileBrowser.setComponentID ("files");
    addAndMakeVisible (fileBrowser);
    addChildComponent (drops.progressView());

    setSize (800, 627);

    fileBrowser.setBrowserForEditor (true);
    browserFolder.restore();

    chain.onStopped = [this] { auditionControls.schedulePlayerProgram(); };
    panels.onShownChanged = [this]
    {
        history.selectionChanged();
        auditionControls.schedulePlayerProgram();
    };
    panels.stack().onPanelEdit = [this]
    {
        history.editHappened();
        auditionControls.schedulePlayerProgram();
    };
    history.capture = [this] { return articulationCommands.captureEditor(); };
    history.restore = [this] (const EditHistory::Snapshot& snapshot) { articulationCommands.restoreEditor (snapshot); };
    // One rule for the Delete key wherever the focus is: it empties the cell clicked last. A
    // whole articulation goes only by DEL, as a click on it (both are undone by Ctrl+Z).
    articulationList.onDeleteKey = [this] { commands.invokeDirectly (CommandIds::emptyCell, false); };
    fileBrowser.onDeleteKey = articulationList.onDeleteKey;

    controls.volumeSlider->addListener (this);
    controls.volumeSlider->setValue (1.0, juce::sendNotificationAsync);

    // Audio devices: the saved state, else JUCE's default output.
    audioSetupPage.setVisible (false);
    deviceHandling.openSavedDevice();
    chain.player.setGain ((float)controls.volumeSlider->getValue());

    // Clicks play at a velocity from their height on the key (VelocityKeyboard), as on the
    // hardware keyboards the player also listens to.
    keyboard.setComponentID ("keyboard");
    keyboard.setWantsKeyboardFocus (false);
    addChildComponent (keyboard);

    startTimer (250);

    fileBrowser.addChangeListener (this);

    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);
    commands.getKeyMappings()->resetToDefaultMappings();
    addKeyListener (commands.getKeyMappings());
    connectButtonsToCommands();

    articulationCommands.addArticulation();
    history.reset();

    // Clicks on buttons leave the keyboard focus where it was, so the editor's shortcuts
    // (Space above all) keep working after a click.
    for (auto* child : getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            child->setWantsKeyboardFocus (false);
    setWantsKeyboardFocus (true);
}

MainComponent::~MainComponent()
{
    stopTimer();
    removeKeyListener (commands.getKeyMappings());
    fileBrowser.removeChangeListener (this);
    chain.onStopped = nullptr;
    // The audio thread tells the on-screen keyboard of the notes it plays; it stops pulling
    // the chain before the keyboard, a part of this window, is taken down.
    chain.sourcePlayer.setSource (nullptr);
    // The controls go in the reverse order of their declaration, the panels first; the
    // chain and the model after all of them.
}

void MainComponent::connectButtonsToCommands()
{
    const std::pair<juce::Button*, juce::CommandID> buttons[] = {
        {controls.quitButton.get(), CommandIds::quit},
        {controls.newArticulationButton.get(), CommandIds::addArticulation},
        {controls.deleteArticulationButton.get(), CommandIds::deleteArticulation},
        {controls.audioSetupButton.get(), CommandIds::audioSettings},
        {controls.selectDirectoryButton.get(), CommandIds::selectDirectory},
        {controls.playButton.get(), CommandIds::togglePlay},
        {controls.saveInstrumentButton.get(), CommandIds::saveInstrument},
        {controls.openInstrumentButton.get(), CommandIds::openInstrument},
        {controls.openRecentButton.get(), CommandIds::openRecent},
        {controls.newInstrumentButton.get(), CommandIds::newInstrument},
        {controls.moveUpButton.get(), CommandIds::moveArticulationUp},
        {controls.moveDownButton.get(), CommandIds::moveArticulationDown},
    };
    for (const auto& [button, id] : buttons)
        button->setCommandToTrigger (&commands, id, false);
}

juce::PropertiesFile::Options MainComponent::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "BrennickKorvaneInstrumentEditor";
    options.filenameSuffix = "settings";
    options.folderName = "BrennickKorvaneInstrumentEditorData";
    options.millisecondsBeforeSaving = 1000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // Where earlier versions kept the file on macOS; JUCE 7 needs it said explicitly.
    options.osxLibrarySubFolder = "Preferences";
    return options;
}

void MainComponent::paint (juce::Graphics& g)
{
    WindowControls::paintBackground (g, getHeight(), articulationArea());
}

juce::Rectangle<int> MainComponent::articulationArea() const
{
    const int keyboardRoom = getHeight() >= kKeyboardMinimumHeight ? kKeyboardHeight + 8 : 0;
    return { 200, 120, getWidth() - 230, getHeight() - 157 - keyboardRoom };
}

void MainComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    controls.layout (w, h);
    fileBrowser.setBounds (14, 110, 170, h - 147);
    articulationList.setBounds (300, 6, 240, 107);
    audioSetupPage.setBounds (200, 120, 570, 470);
    drops.progressView().setBounds (290, h - 29, juce::jmax (0, w - 390), 25);

    // The keyboard takes the room the window gains below 627 px; at 800 x 627 the layout is
    // the editor's classic one.
    keyboard.setVisible (h >= kKeyboardMinimumHeight);
    keyboard.setBounds (200, h - 37 - kKeyboardHeight, w - 230, kKeyboardHeight);

    panels.layout (articulationArea(), w, h);
}

//==============================================================================
// Commands

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& ids)
{
    ids.addArray (WindowCommands::all());
}

void MainComponent::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    WindowCommands::describe (id, info);
    // "PLAY" shows whether the audition plays; the button follows this flag.
    if (id == CommandIds::togglePlay)
        info.setTicked (auditionControls.isPlaying());
}

bool MainComponent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
    case CommandIds::saveInstrument:
        fileCommands.saveInstrument();
        return true;
    case CommandIds::openInstrument:
        fileCommands.openInstrument();
        return true;
    case CommandIds::openRecent:
        fileCommands.openRecent();
        return true;
    case CommandIds::newInstrument:
        fileCommands.newInstrument();
        return true;
    case CommandIds::selectDirectory:
        browserFolder.choose();
        return true;
    case CommandIds::addArticulation:
        articulationCommands.addArticulation();
        return true;
    case CommandIds::deleteArticulation:
        articulationCommands.deleteSelectedArticulation();
        return true;
    case CommandIds::moveArticulationUp:
        articulationCommands.moveSelectedArticulation (-1);
        return true;
    case CommandIds::moveArticulationDown:
        articulationCommands.moveSelectedArticulation (1);
        return true;
    case CommandIds::emptyCell:
        articulationCommands.emptySelectedCell();
        return true;
    case CommandIds::undo:
        // The panels change under the audition's panel only through a rebuild, never the
        // samples; the sound may go on.
        history.undo();
        return true;
    case CommandIds::redo:
        history.redo();
        return true;
    case CommandIds::togglePlay:
        auditionControls.setPlaying (!auditionControls.isPlaying());
        return true;
    case CommandIds::audioSettings:
        deviceHandling.showSettings (audioSetupPage, this);
        return true;
    case CommandIds::quit:
        requestQuit();
        return true;
    default:
        return false;
    }
}

void MainComponent::requestQuit()
{
    if (fileCommands.confirmDiscardingChanges())
        juce::JUCEApplication::quit();
}

bool MainComponent::openFromCommandLine (const juce::String& commandLine, const juce::File& workingDirectory)
{
    const auto file = CommandLineFile::find (commandLine, workingDirectory);
    return file != juce::File() && fileCommands.openAfterAsking (file);
}

//==============================================================================
// Audition

void MainComponent::auditionWave (int waveIndex)
{
    chain.loadCompressedDataIntoTransport (waveIndex);
    auditionControls.restart();
}

void MainComponent::timerCallback()
{
    // Without a compositor, X leaves what a closed popup, alert, chooser or drag image covered
    // unpainted until the pointer passes over it; JUCE gets no reliable exposure for it. A
    // window gone from the desktop means such an area: the program paints itself again.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    if (windows < desktopWindows)
        repaintWindowSoon();
    desktopWindows = windows;

    auditionControls.releasePlayButtonAtEnd();
    openFileWatch.check();
}

void MainComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == controls.volumeSlider.get())
        auditionControls.volumeChanged();
}

//==============================================================================
// Notifications

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &articulationList)
        panels.showSelected();
    else if (source == &fileBrowser)
        fileBrowserAnnounced();
}

void MainComponent::fileBrowserAnnounced()
{
    if (const auto* selected = fileBrowser.getSelectedFile();
        selected != nullptr && selected->hasFileExtension (".wav"))
    {
        chain.loadFileIntoTransport (*selected);
        if (controls.playOnSelectToggle->getToggleState())
            auditionControls.restart();
        return;
    }

    if (const auto* clicked = fileBrowser.getdoubleClickedFile();
        clicked != nullptr && clicked->hasFileExtension (".kci"))
    {
        const auto file = *clicked;
        fileCommands.openAfterAsking (file);
    }
}

void MainComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // The drag image's window goes after this call; paint over where it was.
    repaintWindowSoon();
}

void MainComponent::repaintWindowSoon()
{
    juce::Component::SafePointer<juce::Component> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self == nullptr)
            return;
        if (auto* window = self->getTopLevelComponent())
            window->repaint();
    });
}
