#pragma once

#include "SampleFileSource.h"
#include "ScrollBar_LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The list of folders and sample files at the side of the main window. Walks the file
    system, announces a selected wave file or a double-clicked instrument file through its
    change broadcaster, starts drags of files, and polls the listed folder.
*/
class FileBrowser : public juce::ListBox,
                    public juce::ListBoxModel,
                    public juce::ChangeBroadcaster,
                    public juce::Timer,
                    public SampleFileSource
{
public:
    FileBrowser();
    ~FileBrowser() override;

    void setBrowserForEditor (bool forEditor);
    void SetCurrentDir (juce::String directory);
    void Restart();
    void scanCurrentDirectory (juce::String path, bool showPrs, bool showDrm);
    void doStepIntoDirectory (juce::String path);
    void doStepOutOfDirectory();
    /** The announced files, or null; valid until the next announcement. */
    const juce::File* getSelectedFile() const;
    const juce::File* getdoubleClickedFile() const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    /** Delete or Backspace with a row selected, which the list would keep to itself: the
        owner's onDeleteKey decides. */
    void deleteKeyPressed (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;

    std::function<void()> onDeleteKey;

    /** The icon that a row shows, or null for none. */
    const juce::Image* iconForRow (int row) const;

    int rowsCount = 0;
    int lastChildCount = 0;
    bool showPrsFiles = false;
    bool showDrmFiles = false;
    bool hasParentRow = false;
    juce::String currentDirectory;
    juce::OwnedArray<juce::File> entries;
    std::unique_ptr<juce::File> doubleClickedFile;
    std::unique_ptr<juce::File> selectedFile;
    juce::String filePattern;
    bool editorMode = false;
    std::unique_ptr<juce::WildcardFileFilter> fileFilter;
    juce::Image levelUpIcon, folderIcon, instrumentsIcon, presetsIcon, wavesIcon;
    ScrollBar_LookAndFeel scrollBarLook;
    juce::ScrollBar* verticalScrollBar = nullptr;
    /** Whether each row is a folder, noted while listing so that painting needs no file system. */
    juce::Array<bool> folderRows;

private:
    bool keepsFile (const juce::File& file) const;
};
