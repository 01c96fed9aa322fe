#include "MainComponent.h"

#include "ArtListBox.h"
#include "Articulation.h"
#include "FileBrowser.h"
#include "Instrument.h"
#include "InstrumentTransfer.h"
#include "MakeLabel.h"
#include "UserDialogs.h"

#include <cmath>

namespace
{
constexpr int kTextButtonColourId = juce::TextButton::buttonColourId;
constexpr int kTextButtonOnColourId = juce::TextButton::buttonOnColourId;

std::unique_ptr<juce::TextButton> makeTextButton (juce::Component& parent, const juce::String& name,
                                                  const juce::String& text, juce::Colour colour,
                                                  juce::Button::Listener* listener)
{
    auto button = std::make_unique<juce::TextButton> (name);
    button->setButtonText (text);
    button->setTooltip ({});
    button->setColour (kTextButtonColourId, colour);
    if (listener != nullptr)
        button->addListener (listener);
    parent.addAndMakeVisible (*button);
    return button;
}

void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, 1.0f);
    g.setColour (juce::Colour (0xffaeaeae));
    g.drawRoundedRectangle (area, 1.0f, 2.0f);
}

/** The on-screen keyboard's strip, shown once the window is tall enough for it. */
constexpr int kKeyboardHeight = 72;
constexpr int kKeyboardMinimumHeight = 627 + kKeyboardHeight + 8;

} // namespace

MainComponent::MainComponent()
{
    settings.setStorageParameters (settingsOptions());

    if (auto* file = settingsFile())
        browserBasePath = file->getValue ("BrowserBasePath", browserBasePath);

    audioSetupPage = std::make_unique<AudioDemoSetupPage> (audioDevices);
    addChildComponent (*audioSetupPage);

    const juce::Colour dark (150, 155, 183);
    const juce::Colour light (219, 221, 225);
    quitButton = makeTextButton (*this, {}, "Quit", dark, this);
    newArticulationButton = makeTextButton (*this, "new button", "NEW", light, this);
    deleteArticulationButton = makeTextButton (*this, "new button", "DEL", light, this);
    // JUCE 7 draws button text white; on these light buttons it must be dark to be read.
    for (auto* button : { newArticulationButton.get(), deleteArticulationButton.get() })
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    audioSetupButton = makeTextButton (*this, "new button", "Audio Setup", dark, this);
    selectDirectoryButton = makeTextButton (*this, "new button", "Select Directory", dark, this);

    volumeSlider = std::make_unique<juce::Slider> ("new slider");
    volumeSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    volumeSlider->setRange (0.0, 2.0, 0.001);
    volumeSlider->addListener (this);
    addAndMakeVisible (*volumeSlider);

    const auto transparent = juce::Colour (0x00ffffff);
    // No trailing line feed: JUCE 7 fits such a label on two lines ("Volum" / "e").
    volumeLabel = makeLabel (*this, "Volume", juce::Font (12.0f, juce::Font::plain), transparent);
    articulationLabel = makeLabel (*this, "Articulation", juce::Font (14.0f, juce::Font::bold), transparent);
    playOnSelectLabel = makeLabel (*this, "Play on select", juce::Font (12.0f, juce::Font::plain), transparent);

    playOnSelectToggle = std::make_unique<juce::ToggleButton> (juce::String());
    playOnSelectToggle->setName ("new toggle button");
    playOnSelectToggle->addListener (this);
    addAndMakeVisible (*playOnSelectToggle);

    playButton = makeTextButton (*this, "new button", "PLAY", juce::Colour (0xff5ac142), this);
    playButton->setColour (kTextButtonOnColourId, juce::Colour (0xfffd2b19));
    playButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    articulationList = std::make_unique<ArtListBox> (this);
    articulationList->setName ("new component");
    addAndMakeVisible (*articulationList);

    fileBrowser = std::make_unique<FileBrowser>();
    fileBrowser->setName ("new component");
    addAndMakeVisible (*fileBrowser);

    moveUpButton = std::make_unique<juce::ArrowButton> (juce::String(), 0.75f, juce::Colours::black);
    moveUpButton->setName ("new component");
    addAndMakeVisible (*moveUpButton);
    moveDownButton = std::make_unique<juce::ArrowButton> (juce::String(), 0.25f, juce::Colours::black);
    moveDownButton->setName ("new component");
    addAndMakeVisible (*moveDownButton);

    gainLabel = makeLabel (*this, "-20dB", juce::Font (11.0f, juce::Font::plain), juce::Colours::white);

    saveInstrumentButton = makeTextButton (*this, {}, "Save Instrument", dark, this);
    openInstrumentButton = makeTextButton (*this, {}, "Open Instrument", dark, this);
    newInstrumentButton = makeTextButton (*this, {}, "New Instrument", dark, this);

    setSize (800, 627);

    fileBrowser->setBrowserForEditor (true);
    fileBrowser->SetCurrentDir (browserBasePath);

    articulationStack = std::make_unique<Instrument>();
    articulationStack->onPanelEdit = [this] {
        history.editHappened();
        auditionControls.schedulePlayerProgram();
    };
    history.capture = [this] { return articulationCommands.captureEditor(); };
    history.restore = [this] (const EditHistory::Snapshot& snapshot) { articulationCommands.restoreEditor (snapshot); };
    articulationNames = std::make_unique<ArticulationNames> (*articulationStack);
    articulationList->instrument = articulationNames.get();
    articulationList->onDeleteKey = [this] { articulationCommands.confirmDeleteSelectedArticulation(); };
    articulationList->setModel (articulationList.get());

    volumeSlider->setPopupDisplayEnabled (true, false, volumeSlider.get());
    // JUCE 7 turns Alt into velocity mode, where a click changes nothing; Alt-click must reach
    // sliderValueChanged to reset the volume.
    volumeSlider->setVelocityModeParameters (1.0, 1, 0.0, false);
    volumeSlider->setValue (1.0, juce::sendNotificationAsync);

    playButton->setClickingTogglesState (true);

    // Audio devices: the saved state, else JUCE's default output.
    audioSetupPage->setVisible (false);
    deviceHandling.openSavedDevice();
    player.setGain ((float) volumeSlider->getValue());

    // Clicks play at a velocity from their height on the key, as on the hardware keyboards
    // the player also listens to.
    keyboard.setVelocity (0.8f, true);
    keyboard.setWantsKeyboardFocus (false);
    addChildComponent (keyboard);

    startTimer (250);

    fileBrowser->addChangeListener (this);
    moveUpButton->addListener (this);
    moveDownButton->addListener (this);

    buttonClicked (newArticulationButton.get());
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
    fileBrowser->removeChangeListener (this);
    currentArticulation = nullptr;
    // The controls go in the reverse order of their declaration, the panels first; the
    // chain and the model (AuditionChain) after all of them.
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

juce::PropertiesFile* MainComponent::settingsFile()
{
    return settings.getUserSettings();
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();
    g.fillAll (juce::Colour (0xffdddddd));
    fillAndOutline (g, { 13.0f, 109.0f, 172.0f, h - 145.0f }, juce::Colour (0xffcdcccc));
    fillAndOutline (g, articulationArea().toFloat(), juce::Colours::grey);
    fillAndOutline (g, { 202.0f, 5.0f, 340.0f, 109.0f }, juce::Colour (0xffcdcccc));
    fillAndOutline (g, { 13.0f, 11.0f, 172.0f, 92.0f }, juce::Colour (0xffcdcccc));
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
    fileBrowser->setBounds (14, 110, 170, h - 147);
    audioSetupButton->setBounds (200, h - 29, 80, 25);
    selectDirectoryButton->setBounds (8, h - 29, 180, 25);
    articulationList->setBounds (300, 6, 240, 107);
    articulationLabel->setBounds (210, 14, 95, 20);
    moveUpButton->setBounds (252, 86, 22, 20);
    moveDownButton->setBounds (226, 86, 22, 20);
    newArticulationButton->setBounds (205, 44, 40, 24);
    deleteArticulationButton->setBounds (256, 44, 40, 24);
    openInstrumentButton->setBounds (560, 5, 100, 25);
    saveInstrumentButton->setBounds (560, 35, 100, 25);
    newInstrumentButton->setBounds (560, 85, 100, 25);
    audioSetupPage->setBounds (200, 120, 570, 470);
    quitButton->setBounds (w - 88, h - 28, 80, 25);
    volumeSlider->setBounds (101, 67, 84, 19);
    volumeLabel->setBounds (18, 69, 46, 14);
    playOnSelectLabel->setBounds (18, 34, 80, 13);
    playOnSelectToggle->setBounds (90, 31, 18, 22);
    playButton->setBounds (118, 31, 54, 22);
    gainLabel->setBounds (63, 69, 34, 15);

    // The keyboard takes the room the window gains below 627 px; at 800 x 627 the layout is
    // the editor's classic one.
    keyboard.setVisible (h >= kKeyboardMinimumHeight);
    keyboard.setBounds (200, h - 37 - kKeyboardHeight, w - 230, kKeyboardHeight);

    if (articulationStack == nullptr)
        return;
    articulationStack->viewArea = articulationArea();
    articulationStack->resizeView (w - 230, h - 157);
    if (currentArticulation != nullptr)
    {
        currentArticulation->refreshGrid();
        currentArticulation->repaint();
    }
    articulationStack->resizeView (w - 230, h - 157);
}

//==============================================================================
// Audition

void MainComponent::auditionWave (int waveIndex)
{
    loadCompressedDataIntoTransport (waveIndex);
    restartPlayback();
}

void MainComponent::restartPlayback()
{
    playButton->setToggleState (false, juce::sendNotificationSync);
    playButton->setToggleState (true, juce::sendNotificationSync);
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
}

void MainComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != volumeSlider.get())
        return;

    if (juce::ModifierKeys::getCurrentModifiers().isAltDown())
        volumeSlider->setValue (1.0, juce::sendNotificationSync);

    const double v = volumeSlider->getValue();
    juce::String text ("-inf");
    if (v != 0.0)
        text = juce::String ((int) (20.0 * std::log10 (v))) + "dB";
    gainLabel->setText (text, juce::dontSendNotification);
    setTransportGain ((float) v);
    player.setGain ((float) v);
}

//==============================================================================
// Commands

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == quitButton.get())
        requestQuit();
    else if (button == newArticulationButton.get())
        articulationCommands.addArticulation();
    else if (button == deleteArticulationButton.get())
        articulationCommands.deleteSelectedArticulation();
    else if (button == audioSetupButton.get())
    {
        audioSetupPage->setSize (500, 330); // room for the MIDI inputs' list
        UserDialogs::get().showModalDialog ("Audio Settings", *audioSetupPage, this, juce::Colours::azure);
        deviceHandling.applyDeviceSampleRate();
        deviceHandling.saveDeviceState();
    }
    else if (button == selectDirectoryButton.get())
        fileCommands.selectDirectory();
    else if (button == playOnSelectToggle.get())
        return;
    else if (button == playButton.get())
        auditionControls.handlePlayButton();
    else if (button == saveInstrumentButton.get())
        fileCommands.saveInstrument();
    else if (button == openInstrumentButton.get())
        fileCommands.openInstrument();
    else if (button == newInstrumentButton.get())
        fileCommands.newInstrument();
    else if (button == moveUpButton.get())
        articulationCommands.moveSelectedArticulation (-1);
    else if (button == moveDownButton.get())
        articulationCommands.moveSelectedArticulation (1);
}

void MainComponent::syncCurrentArticulation()
{
    const int row = articulationList->getSelectedRow();
    currentArticulation = articulationStack->panels[row];
}

//==============================================================================
// Notifications

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == articulationList.get())
        articulationSelectionChanged();
    else if (source == fileBrowser.get())
        fileBrowserAnnounced();
}

void MainComponent::articulationSelectionChanged()
{
    const int row = articulationList->getSelectedRow();
    currentArticulation = articulationStack->panels[row];
    articulationStack->showOnly (row);
    auditionControls.schedulePlayerProgram();
    if (currentArticulation == nullptr)
        return;
    currentArticulation->repaint (0, 0, 100000, 100000);
    currentArticulation->refreshGrid();
}

void MainComponent::fileBrowserAnnounced()
{
    if (const auto* selected = fileBrowser->getSelectedFile(); selected != nullptr && selected->hasFileExtension (".wav"))
    {
        loadFileIntoTransport (*selected);
        if (playOnSelectToggle->getToggleState())
            restartPlayback();
        return;
    }

    if (const auto* clicked = fileBrowser->getdoubleClickedFile(); clicked != nullptr && clicked->hasFileExtension (".kci"))
    {
        const auto file = *clicked;
        if (fileCommands.confirmDiscardingChanges())
            fileCommands.openInstrumentFile (file);
    }
}

//==============================================================================
// Transfer between the panels and the model

bool MainComponent::PrepareInstrumentForSave()
{
    return InstrumentTransfer::panelsToModel (articulationStack->panels, *instrumentModel);
}

void MainComponent::fillDataFromInstrument (CInstrument& instrument)
{
    currentArticulation = nullptr;
    articulationStack->removeAllArticulations();

    {
        const Articulation::PresetWarningOnce warnOnce;
        for (const auto& articulation : instrument.articulations)
        {
            articulationStack->addArticulation (this);
            InstrumentTransfer::articulationToPanel (articulation, *articulationStack->panels.getLast());
        }
    }

    currentArticulation = articulationStack->panels.getLast();
    articulationList->updateContent();
    articulationList->selectRow (articulationList->getNumRows() - 1, false, true);
    articulationList->repaint();
    resized();
}

//==============================================================================
// The user's work: unsaved changes, undo and redo, shortcuts

void MainComponent::requestQuit()
{
    if (fileCommands.confirmDiscardingChanges())
        juce::JUCEApplication::quit();
}

bool MainComponent::undoEdit()
{
    // The panels change under the audition's panel only through a rebuild, never the samples;
    // the sound may go on.
    return history.undo();
}

bool MainComponent::redoEdit()
{
    return history.redo();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool command = mods.isCommandDown();
    const int code = key.getKeyCode();
    const bool letter = code < 128 && juce::CharacterFunctions::isLetter ((juce::juce_wchar) code);
    const auto upper = letter ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : (juce::juce_wchar) code;

    if (command && upper == 'Z' && ! mods.isShiftDown())
        return undoEdit() || true;
    if (command && (upper == 'Y' || (upper == 'Z' && mods.isShiftDown())))
        return redoEdit() || true;
    if (command && upper == 'S')
        return fileCommands.saveInstrument() || true;
    if (command && upper == 'O')
    {
        fileCommands.openInstrument();
        return true;
    }
    if (! command && code == juce::KeyPress::spaceKey)
    {
        playButton->setToggleState (! playButton->getToggleState(), juce::sendNotificationSync);
        return true;
    }
    if (! command && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        articulationCommands.emptySelectedCell();
        return true;
    }
    return false;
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

//==============================================================================
// The instrument player

void MainComponent::auditionStopped()
{
    auditionControls.schedulePlayerProgram();
}
