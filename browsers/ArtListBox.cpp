#include "ArtListBox.h"

#include "DroppedFolders.h"

namespace
{
const juce::Colour listBackground = juce::Colours::white.withAlpha (0.9f);
}

ArtListBox::ArtListBox (juce::ChangeListener* listener) : juce::ListBox ("d+d source", nullptr), changeListener (listener)
{
    setMultipleSelectionEnabled (false);
    if (changeListener != nullptr)
        addChangeListener (changeListener);

    renameLabel = std::make_unique<juce::Label> ("Label", "Label");
    renameLabel->addListener (this);
    addAndMakeVisible (*renameLabel);

    // The list shows the frame behind it through its background, so it is not opaque.
    setColour (juce::ListBox::backgroundColourId, listBackground);
}

ArtListBox::~ArtListBox()
{
    if (changeListener != nullptr)
        removeChangeListener (changeListener);
    renameLabel.reset();
    // The model part of this object goes before the list box part.
    setModel (nullptr);
}

juce::String ArtListBox::nameOfRow (int row) const
{
    if (instrument == nullptr)
        return {};
    if (const auto* panel = instrument->panelAt (row))
        return instrument->nameOf (*panel);
    return {};
}

juce::String ArtListBox::getNameForRow (int row)
{
    return nameOfRow (row);
}

int ArtListBox::getNumRows()
{
    return instrument != nullptr ? instrument->size() : 0;
}

void ArtListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A rename that ended without a change, or was cancelled, leaves the label up until here.
    if (renameLabel->isVisible() && ! renameLabel->isBeingEdited())
        renameLabel->setVisible (false);

    g.fillAll (selected ? juce::Colours::lightblue : juce::Colours::lightblue.withAlpha (0.1f));
    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (0.7f * (float) height));

    // The open editor covers its own row; the others show only their backgrounds meanwhile.
    if (renameLabel->isBeingEdited())
        return;
    g.drawText (nameOfRow (row), 5, 0, width, height, juce::Justification::centredLeft, true);
}

void ArtListBox::selectedRowsChanged (int lastRowSelected)
{
    if (lastRowSelected >= 0)
        sendChangeMessage();
}

void ArtListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (instrument == nullptr || ! juce::isPositiveAndBelow (row, instrument->size()))
        return;

    renameLabel->setText (nameOfRow (row), juce::dontSendNotification);
    renameLabel->setBounds (getRowPosition (row, true));
    renameLabel->setVisible (true);
    renameLabel->toFront (false);
    renamingRow = row;
    renamingPanel = instrument->panelAt (row);
    renameLabel->showEditor();
    repaint();
}

void ArtListBox::labelTextChanged (juce::Label* label)
{
    if (label != renameLabel.get())
        return;

    renameLabel->hideEditor (true);
    renameLabel->setVisible (false);
    repaint();

    // Taken as typed: empty names and duplicates are the user's choice.
    if (instrument == nullptr || renamingPanel == nullptr)
        return;
    auto& panel = *renamingPanel.getComponent();
    if (instrument->nameOf (panel) == renameLabel->getText())
        return;
    instrument->rename (panel, renameLabel->getText());
}

void ArtListBox::editorHidden (juce::Label* label, juce::TextEditor&)
{
    if (label != renameLabel.get())
        return;
    // The other rows were drawn blank while the editor was open; without a repaint they stayed
    // so, and the label kept covering its row, until something else repainted the list.
    renameLabel->setVisible (false);
    repaint();
}

void ArtListBox::deleteKeyPressed (int)
{
    if (onDeleteKey)
        onDeleteKey();
}

juce::var ArtListBox::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    juce::StringArray numbers;
    for (const auto& range : rows.getRanges())
        for (int row = range.getStart(); row < range.getEnd(); ++row)
            numbers.add (juce::String (row + 1));
    return numbers.joinIntoString (" ");
}

void ArtListBox::paint (juce::Graphics& g)
{
    g.fillAll (listBackground);
}

//==============================================================================
// Folders dropped on the list

void ArtListBox::setDropHover (bool hover)
{
    dropHover = hover;
    repaint();
}

bool ArtListBox::isInterestedInDragSource (const SourceDetails& details)
{
    return ! DroppedFolders::in (DroppedFolders::pathsOf (details)).isEmpty();
}

void ArtListBox::itemDragEnter (const SourceDetails&)
{
    setDropHover (true);
}

void ArtListBox::itemDragExit (const SourceDetails&)
{
    setDropHover (false);
}

void ArtListBox::itemDropped (const SourceDetails& details)
{
    setDropHover (false);
    const auto folders = DroppedFolders::in (DroppedFolders::pathsOf (details));
    if (! folders.isEmpty() && onFoldersDropped)
        onFoldersDropped (folders);
}

bool ArtListBox::isInterestedInFileDrag (const juce::StringArray& files)
{
    return ! DroppedFolders::in (files).isEmpty();
}

void ArtListBox::fileDragEnter (const juce::StringArray&, int, int)
{
    setDropHover (true);
}

void ArtListBox::fileDragExit (const juce::StringArray&)
{
    setDropHover (false);
}

void ArtListBox::filesDropped (const juce::StringArray& files, int, int)
{
    setDropHover (false);
    const auto folders = DroppedFolders::in (files);
    if (! folders.isEmpty() && onFoldersDropped)
        onFoldersDropped (folders);
}

void ArtListBox::paintOverChildren (juce::Graphics& g)
{
    if (! dropHover)
        return;
    g.setColour (juce::Colours::red);
    g.drawRect (getLocalBounds(), 2);
}
