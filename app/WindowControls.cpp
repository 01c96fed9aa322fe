/*
 * Builds and places the main window's own controls and paints the panels behind them. The
 * constructor creates every control through small helpers that set its component ID, add it to the
 * window as a visible child and hand back the owning pointer. layout() then gives each control a
 * fixed pixel rectangle, with only the quit, audio setup and select directory buttons following
 * the window's size. The constructor must have run before layout(), which dereferences every
 * pointer. paintBackground() is static and draws the frames around those controls' groups.
 */
#include "WindowControls.h"

#include "MakeLabel.h"

namespace
{
// `name` is the Component's name and `id` its component ID. The returned pointer owns the button,
// while `parent` only holds it as a child. `colour` fills the button's background.
std::unique_ptr<juce::TextButton> makeTextButton (juce::Component& parent, const juce::String& id,
                                                  const juce::String& name, const juce::String& text,
                                                  juce::Colour colour)
{
    auto button = std::make_unique<juce::TextButton> (name);
    button->setComponentID (id);
    button->setButtonText (text);
    button->setTooltip ({});
    button->setColour (juce::TextButton::buttonColourId, colour);
    parent.addAndMakeVisible (*button);
    return button;
}

// Only adds a component ID to what makeLabel builds, so a caption can be found like a button.
std::unique_ptr<juce::Label> makeCaption (juce::Component& parent, const juce::String& id, const juce::String& text,
                                          const juce::Font& font, juce::Colour background)
{
    auto label = makeLabel (parent, text, font, background);
    label->setComponentID (id);
    return label;
}

std::unique_ptr<juce::ArrowButton> makeArrow (juce::Component& parent, const juce::String& id, float direction)
{
    auto arrow = std::make_unique<juce::ArrowButton> (juce::String(), direction, juce::Colours::black);
    arrow->setName ("new component");
    arrow->setComponentID (id);
    parent.addAndMakeVisible (*arrow);
    return arrow;
}

// The outline is stroked after the fill so it stays on top; a 2-pixel stroke is centred on the
// edge, so half of it falls outside `area`.
void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour fill)
{
    g.setColour (fill);
    g.fillRoundedRectangle (area, 1.0f);
    g.setColour (juce::Colour (0xffaeaeae));
    g.drawRoundedRectangle (area, 1.0f, 2.0f);
}
} // namespace

WindowControls::WindowControls (juce::Component& window)
{
    // `dark` is used by the file and window buttons and `light` by NEW and DEL.
    const juce::Colour dark (150, 155, 183);
    const juce::Colour light (219, 221, 225);
    quitButton = makeTextButton (window, "quit", {}, "Quit", dark);
    newArticulationButton = makeTextButton (window, "newArticulation", "new button", "NEW", light);
    deleteArticulationButton = makeTextButton (window, "deleteArticulation", "new button", "DEL", light);
    // JUCE 7 draws button text white; on these light buttons it must be dark to be read.
    for (auto* button : {newArticulationButton.get(), deleteArticulationButton.get()})
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    audioSetupButton = makeTextButton (window, "audioSetup", "new button", "Audio Setup", dark);
    selectDirectoryButton = makeTextButton (window, "selectDirectory", "new button", "Select Directory", dark);

    volumeSlider = std::make_unique<juce::Slider> ("new slider");
    volumeSlider->setComponentID ("volume");
    volumeSlider->setSliderStyle (juce::Slider::LinearHorizontal);
    // With no text box, gainLabel serves as the slider's read-out; the 80 x 20 size is unused.
    volumeSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    // 0 to 2 in steps of 0.001 gives the slider 2001 positions.
    volumeSlider->setRange (0.0, 2.0, 0.001);
    window.addAndMakeVisible (*volumeSlider);

    const auto transparent = juce::Colour (0x00ffffff);
    // No trailing line feed: JUCE 7 fits such a label on two lines ("Volum" / "e").
    volumeLabel = makeCaption (window, "volumeLabel", "Volume", juce::Font (12.0f, juce::Font::plain), transparent);
    articulationLabel =
        makeCaption (window, "articulationLabel", "Articulation", juce::Font (14.0f, juce::Font::bold), transparent);
    playOnSelectLabel =
        makeCaption (window, "playOnSelectLabel", "Play on select", juce::Font (12.0f, juce::Font::plain), transparent);

    playOnSelectToggle = std::make_unique<juce::ToggleButton> (juce::String());
    playOnSelectToggle->setName ("new toggle button");
    playOnSelectToggle->setComponentID ("playOnSelect");
    window.addAndMakeVisible (*playOnSelectToggle);

    playButton = makeTextButton (window, "play", "new button", "PLAY", juce::Colour (0xff5ac142));
    // buttonOnColourId is the colour JUCE uses while the button's toggle state is on, so PLAY
    // changes colour with that state.
    playButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfffd2b19));
    // Squares off both side corners of the button.
    playButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    // 0.75 points this arrow up and 0.25 points the other down.
    moveUpButton = makeArrow (window, "moveUp", 0.75f);
    moveDownButton = makeArrow (window, "moveDown", 0.25f);

    // A read-out of the slider, not a box to type into: a white field beside "Volume" looked
    // like one, and clicks on it did nothing. It shows on the frame's own colour instead.
    gainLabel = makeCaption (window, "gain", "-20dB", juce::Font (11.0f, juce::Font::plain), transparent);
    gainLabel->setColour (juce::Label::textColourId, juce::Colours::darkgrey);
    // Right-justified so the read-out ends next to the slider: the label spans x 63 to 97 and the
    // slider starts at 101.
    gainLabel->setJustificationType (juce::Justification::centredRight);

    saveInstrumentButton = makeTextButton (window, "saveInstrument", {}, "Save Instrument", dark);
    openInstrumentButton = makeTextButton (window, "openInstrument", {}, "Open Instrument", dark);
    openRecentButton = makeTextButton (window, "openRecent", {}, "Recent...", dark);
    newInstrumentButton = makeTextButton (window, "newInstrument", {}, "New Instrument", dark);

    // The value pops up while the slider is dragged but not on hover (false), anchored to the
    // slider itself.
    volumeSlider->setPopupDisplayEnabled (true, false, volumeSlider.get());
    // JUCE 7 turns Alt into velocity mode, where a click changes nothing; Alt-click must reach
    // the slider's listener to reset the volume.
    volumeSlider->setVelocityModeParameters (1.0, 1, 0.0, false);
}

// Every position is absolute. `width` moves only the quit button, and `height` moves only the
// bottom row of buttons.
void WindowControls::layout (int w, int h)
{
    // The bottom row sits at h - 29 and is 25 high, leaving 4 pixels below it; quit sits one pixel
    // lower, at h - 28.
    audioSetupButton->setBounds (200, h - 29, 80, 25);
    selectDirectoryButton->setBounds (8, h - 29, 180, 25);
    articulationLabel->setBounds (210, 14, 95, 20);
    moveUpButton->setBounds (252, 86, 22, 20);
    moveDownButton->setBounds (226, 86, 22, 20);
    newArticulationButton->setBounds (205, 44, 40, 24);
    deleteArticulationButton->setBounds (256, 44, 40, 24);
    openInstrumentButton->setBounds (560, 5, 100, 25);
    openRecentButton->setBounds (665, 5, 80, 25);
    saveInstrumentButton->setBounds (560, 35, 100, 25);
    newInstrumentButton->setBounds (560, 85, 100, 25);
    // At x = w - 88 and 80 wide, the quit button keeps an 8-pixel right margin.
    quitButton->setBounds (w - 88, h - 28, 80, 25);
    // The slider spans x 101 to 185, the right edge of the frame drawn at {13, 11, 172, 92}, which
    // holds the play and volume rows.
    volumeSlider->setBounds (101, 67, 84, 19);
    volumeLabel->setBounds (18, 69, 46, 14);
    playOnSelectLabel->setBounds (18, 34, 80, 13);
    playOnSelectToggle->setBounds (90, 31, 18, 22);
    playButton->setBounds (118, 31, 54, 22);
    gainLabel->setBounds (63, 69, 34, 15);
}

// `height` only sizes the lower left frame: starting at y 109 with height h - 145, it ends at h -
// 36, above the bottom row at h - 29. The articulation frame comes from the caller.
void WindowControls::paintBackground (juce::Graphics& g, int height, juce::Rectangle<int> articulationArea)
{
    const auto h = (float)height;
    // The whole background is filled first; each frame is drawn over it.
    g.fillAll (juce::Colour (0xffdddddd));
    fillAndOutline (g, {13.0f, 109.0f, 172.0f, h - 145.0f}, juce::Colour (0xffcdcccc));
    fillAndOutline (g, articulationArea.toFloat(), juce::Colours::grey);
    fillAndOutline (g, {202.0f, 5.0f, 340.0f, 109.0f}, juce::Colour (0xffcdcccc));
    fillAndOutline (g, {13.0f, 11.0f, 172.0f, 92.0f}, juce::Colour (0xffcdcccc));
}
