#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Instrument;

/** The list of articulation names; selecting a row brings its panel to the front,
    double-clicking renames it in place. */
class ArtListBox : public juce::ListBox,
                   public juce::ListBoxModel,
                   public juce::ChangeBroadcaster,
                   public juce::Label::Listener
{
public:
    explicit ArtListBox (juce::ChangeListener* listener);
    ~ArtListBox() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    /** The panel's name, for accessibility clients. */
    juce::String getNameForRow (int row) override;
    void labelTextChanged (juce::Label*) override;
    /** Delete or Backspace in the list: the owner asks before deleting the articulation. */
    void deleteKeyPressed (int lastRowSelected) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    Instrument* instrument = nullptr;
    juce::ChangeListener* changeListener = nullptr;
    juce::Label* renameLabel = nullptr;
    int renamingRow = -1;
    std::function<void()> onDeleteKey;

private:
    juce::String nameOfRow (int row) const;
    /** The panel being renamed: the name goes to it even if the panels moved meanwhile. */
    juce::Component::SafePointer<juce::Component> renamingPanel;
};
