// The window reads well at 800 x 627: every caption whole and on one line, light buttons with
// dark text, the preset box wide enough for its placeholder, captions clear of their toggles.
#include "Articulation.h"
#include "Instrument.h"
#include "ScriptedDialogs.h"
#include "WindowDriver.h"

#include <gtest/gtest.h>

namespace
{
/** Where the label's text ends, in its parent's coordinates. */
float textRight (const juce::Label& label)
{
    // The text starts after the label's left border, so its right end is that offset plus the
    // width the label's own font gives the whole string.
    const auto border = label.getBorderSize();
    return (float) (label.getX() + border.getLeft()) + label.getFont().getStringWidthFloat (label.getText());
}

void expectWhole (const juce::Label& label)
{
    SCOPED_TRACE (label.getText().toRawUTF8());
    EXPECT_FALSE (label.getText().containsAnyOf ("\r\n")) << "a line feed makes JUCE fit the text on two lines";
    // The room for the text is the label's width less its left and right borders: a 100-pixel
    // label with borders of 5 on each side leaves 90 pixels.
    const auto border = label.getBorderSize();
    EXPECT_LE (label.getFont().getStringWidthFloat (label.getText()),
               (float) (label.getWidth() - border.getLeftAndRight()))
        << "the caption is squeezed or cut";
}

float contrast (juce::Colour a, juce::Colour b)
{
    // Luminance is a weighted sum of the red, green and blue channels; adding 0.05 to each side
    // and dividing the larger by the smaller makes the ratio at least 1 in either order, e.g.
    // black on white gives 1.05 / 0.05 = 21.
    auto luminance = [] (juce::Colour c) { return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue(); };
    const float x = luminance (a) + 0.05f, y = luminance (b) + 0.05f;
    return x > y ? x / y : y / x;
}
} // namespace

TEST (Readability, CaptionsAreWholeAndClearOfTheirControls)
{
    ScriptedDialogs dialogs;
    MainComponent main;
    // Sized as the window opens, so the layout measured is the one a user first sees.
    main.setSize (800, 627);
    auto& panel = *main.articulationPanels().stack().panels[0];

    for (auto* label :
         {&WindowDriver::label (main, "volumeLabel"), &WindowDriver::label (main, "playOnSelectLabel"),
          &WindowDriver::label (main, "articulationLabel"), panel.velocityLabel.get(), panel.playOnClickLabel.get(),
          panel.rowsLabel.get(), panel.columnsLabel.get(), panel.useVelocityLabel.get(), panel.presetLabel.get()})
        expectWhole (*label);

    // Each toggle caption must end more than 2 pixels before its toggle, while the preset caption
    // may end right at its combo's edge.
    EXPECT_LT (textRight (*panel.playOnClickLabel.get()) + 2.0f, (float) panel.playOnClickToggle->getX());
    EXPECT_LT (textRight (*panel.useVelocityLabel.get()) + 2.0f, (float) panel.useVelocityToggle->getX());
    EXPECT_LE (textRight (*panel.presetLabel.get()), (float) panel.presetCombo->getX());

    // The placeholder is drawn in the combo's own label, with that label's font and borders.
    auto& combo = *panel.presetCombo.get();
    // Clearing the selection makes the combo show its placeholder, and resized lays out its inner
    // label before that label is measured.
    combo.setSelectedId (0, juce::dontSendNotification);
    combo.resized();
    juce::Label* comboLabel = nullptr;
    // The last Label child found is taken as the one that draws the combo's text.
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            comboLabel = label;
    ASSERT_NE (comboLabel, nullptr);
    const auto border = comboLabel->getBorderSize();
    EXPECT_LE (comboLabel->getFont().getStringWidthFloat (combo.getTextWhenNothingSelected()),
               (float) (comboLabel->getWidth() - border.getLeftAndRight()));

    for (auto* button :
         {&WindowDriver::button (main, "newArticulation"), &WindowDriver::button (main, "deleteArticulation")})
    {
        SCOPED_TRACE (button->getButtonText().toRawUTF8());
        // Each button's text colour when off must reach a ratio of 4.5 against the button's fill
        // colour.
        EXPECT_GE (contrast (button->findColour (juce::TextButton::textColourOffId),
                             button->findColour (juce::TextButton::buttonColourId)),
                   4.5f)
            << "text on the button must be legible";
    }
}
