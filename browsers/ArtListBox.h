#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The list of articulation names; selecting a row brings its panel to the front,
    double-clicking renames it in place. */
class ArtListBox : public juce::ListBox,
                   public juce::ListBoxModel,
                   public juce::ChangeBroadcaster,
                   public juce::Label::Listener,
                   public juce::DragAndDropTarget,
                   public juce::FileDragAndDropTarget
{
public:
    /** The articulations the list shows, in order. The window hands the list its stack of
        panels through this, so the list needs nothing of the editor. */
    class Articulations
    {
    public:
        virtual ~Articulations() = default;
        virtual int size() const = 0;
        /** The panel of `row`, or none out of range: a rename follows its panel. */
        virtual juce::Component* panelAt (int row) const = 0;
        virtual juce::String nameOf (const juce::Component& panel) const = 0;
        /** Gives `panel` the name as typed (empty names and duplicates are the user's choice),
            as an edit of the panel. */
        virtual void rename (juce::Component& panel, const juce::String& name) = 0;
    };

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
    /** A rename ended (Return, Escape or a click elsewhere): every row shows its name again. */
    void editorHidden (juce::Label*, juce::TextEditor&) override;
    /** Delete or Backspace in the list: the owner's onDeleteKey decides. */
    void deleteKeyPressed (int lastRowSelected) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    Articulations* instrument = nullptr;
    juce::ChangeListener* changeListener = nullptr;
    std::unique_ptr<juce::Label> renameLabel;
    int renamingRow = -1;
    std::function<void()> onDeleteKey;

    // Folders dropped on the list (from the file browser or the system's file manager) become
    // articulations; the owner maps them.
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;
    void paintOverChildren (juce::Graphics&) override;
    /** The folders of a drop, as absolute paths in the order given. */
    std::function<void (const juce::StringArray& folders)> onFoldersDropped;
    bool dropHover = false;

private:
    juce::String nameOfRow (int row) const;
    void setDropHover (bool hover);
    /** The panel being renamed: the name goes to it even if the panels moved meanwhile. */
    juce::Component::SafePointer<juce::Component> renamingPanel;
};
