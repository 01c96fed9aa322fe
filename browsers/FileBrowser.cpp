#include "FileBrowser.h"

#include "BinaryData.h"
#include "FolderListing.h"

#include <unordered_set>

namespace
{
constexpr int pollPeriodMs = 2500;
constexpr int rowHeightPixels = 18;
// The track and thumb insets of the scroll bar's look are made for a bar this wide.
constexpr int scrollBarThickness = 18;
constexpr int wideRowWidth = 450;

juce::File folderAt (const juce::String& path)
{
    // juce::File wants absolute paths; anything else is treated like a missing folder.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

FileBrowser::FileBrowser() : juce::ListBox ("d+d source", nullptr)
{
    levelUpIcon = juce::ImageCache::getFromMemory (resource::level_up_png, resource::level_up_pngSize);
    folderIcon = juce::ImageCache::getFromMemory (resource::folder_png, resource::folder_pngSize);
    instrumentsIcon = juce::ImageCache::getFromMemory (resource::instruments_png, resource::instruments_pngSize);
    presetsIcon = juce::ImageCache::getFromMemory (resource::presets_png, resource::presets_pngSize);
    wavesIcon = juce::ImageCache::getFromMemory (resource::waves_png, resource::waves_pngSize);

    rowsCount = 0;
    setRowHeight (rowHeightPixels);
    setColour (juce::ListBox::backgroundColourId, juce::Colours::black);
    setOpaque (true);

    setBrowserForEditor (false);

    verticalScrollBar = &getVerticalScrollBar();
    verticalScrollBar->setLookAndFeel (&scrollBarLook);
    verticalScrollBar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::black);
    verticalScrollBar->setColour (juce::ScrollBar::thumbColourId, juce::Colours::darkgrey);
    getViewport()->setScrollBarThickness (scrollBarThickness);
}

FileBrowser::~FileBrowser()
{
    stopTimer();
    levelUpIcon = {};
    folderIcon = {};
    instrumentsIcon = {};
    presetsIcon = {};
    wavesIcon = {};
    // The scroll bar belongs to the list box's viewport and outlives this body; its look doesn't.
    if (verticalScrollBar != nullptr)
        verticalScrollBar->setLookAndFeel (nullptr);
    verticalScrollBar = nullptr;
    removeAllChangeListeners();
    // The model part of this object goes before the list box part.
    setModel (nullptr);
}

void FileBrowser::setBrowserForEditor (bool forEditor)
{
    editorMode = forEditor;
    if (! forEditor)
    {
        filePattern = "KorvaneSet";
        fileFilter.reset();
        setMultipleSelectionEnabled (false);
        setModel (nullptr);
        return;
    }

    // Instrument files are listed too, so that a double-click can open them.
    // FLAC and Ogg too: JUCE reads them, and many real kits ship in them.
    filePattern = "*.wav;*.aiff;*.aif;*.aifc;*.flac;*.ogg;*.kci";
    fileFilter = std::make_unique<juce::WildcardFileFilter> (filePattern, "*", "EditorSet");
    setMultipleSelectionEnabled (true);
    currentDirectory = "/";
    setModel (this);
    Restart();
}

void FileBrowser::SetCurrentDir (juce::String directory)
{
    currentDirectory = directory;
    Restart();
}

void FileBrowser::Restart()
{
    scanCurrentDirectory (currentDirectory, showPrsFiles, showDrmFiles);
}

void FileBrowser::scanCurrentDirectory (juce::String path, bool showPrs, bool showDrm)
{
    startTimer (pollPeriodMs);
    showPrsFiles = showPrs;
    showDrmFiles = showDrm;

    const auto folder = folderAt (path);
    if (! folder.isDirectory())
    {
        // The rows stay; any count the folder has once it is back differs from this one.
        lastChildCount = -1;
        updateContent();
        repaint();
        return;
    }

    // A relisting of the same folder (the poll) keeps the same files selected, without
    // announcing them again; in another folder nothing matches and the selection clears.
    std::unordered_set<juce::String> selectedPaths;
    const auto selection = getSelectedRows();
    for (const auto& range : selection.getRanges())
        for (int row = range.getStart(); row < range.getEnd(); ++row)
            if (const auto* file = entries[row])
                selectedPaths.insert (file->getFullPathName());
    setSelectedRows ({}, juce::dontSendNotification);

    folder.setAsCurrentWorkingDirectory();
    lastChildCount = FolderListing::read (
        folder, [this] (const juce::File& file) { return keepsFile (file); }, entries, folderRows, hasParentRow);
    rowsCount = entries.size();
    updateContent();

    if (! selectedPaths.empty())
    {
        juce::SparseSet<int> reselected;
        for (int row = 0; row < entries.size(); ++row)
            if (selectedPaths.count (entries.getUnchecked (row)->getFullPathName()) != 0)
                reselected.addRange ({ row, row + 1 });
        setSelectedRows (reselected, juce::dontSendNotification);
    }
    repaint();
}

bool FileBrowser::keepsFile (const juce::File& file) const
{
    if (editorMode)
        return fileFilter != nullptr && fileFilter->isFileSuitable (file);

    return file.hasFileExtension (".kvn") || (showPrsFiles && file.hasFileExtension (".prs"))
           || (showDrmFiles && file.hasFileExtension (".drm"));
}

void FileBrowser::doStepIntoDirectory (juce::String path)
{
    currentDirectory = path.endsWith (juce::File::getSeparatorString()) ? path : path + juce::File::getSeparatorString();
    Restart();
    selectRow (0);
}

void FileBrowser::doStepOutOfDirectory()
{
    const auto current = folderAt (currentDirectory);
    if (current == juce::File())
        return;

    const auto left = current.getFullPathName();
    currentDirectory = current.getParentDirectory().getFullPathName();
    Restart();

    int target = 0;
    for (int row = entries.size(); --row >= 0;)
    {
        if (entries.getUnchecked (row)->getFullPathName() == left)
        {
            target = row;
            break;
        }
    }
    selectRow (target);
}

const juce::File* FileBrowser::getSelectedFile() const
{
    return selectedFile.get();
}

const juce::File* FileBrowser::getdoubleClickedFile() const
{
    return doubleClickedFile.get();
}

int FileBrowser::getNumRows()
{
    return rowsCount;
}

const juce::Image* FileBrowser::iconForRow (int row) const
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return nullptr;
    if (row == 0 && hasParentRow)
        return &levelUpIcon;
    if (folderRows[row])
        return &folderIcon;

    // These tests respect letter case on purpose: kick.Wav is listed but gets no icon.
    const auto name = entries.getUnchecked (row)->getFileName();
    if (name.endsWith (".kci"))
        return &instrumentsIcon;
    for (const char* ending : { ".wav", ".WAV", ".aif", ".AIF", ".aiff", ".AIFF", ".aifc", ".AIFC", ".flac", ".FLAC",
                                ".ogg", ".OGG" })
        if (name.endsWith (ending))
            return &wavesIcon;
    return nullptr;
}

void FileBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;

    const bool parentRow = row == 0 && hasParentRow;
    const auto text = parentRow ? juce::String ("..") : entries.getUnchecked (row)->getFileName();

    g.fillAll (selected ? juce::Colour (0xff303135) : juce::Colours::black);
    g.setColour (juce::Colours::grey);
    g.setFont (juce::Font (0.7f * (float) height, juce::Font::bold));

    if (const auto* icon = iconForRow (row))
    {
        // Centred in the box and never enlarged; the place is rounded to whole pixels, since a
        // half-pixel offset (a 9-pixel icon in a 14-pixel box) would blur the small picture.
        const juce::Rectangle<float> box (2.0f, 1.0f, 28.0f, (float) (height - 4));
        const auto placed = juce::RectanglePlacement (juce::RectanglePlacement::centred
                                                      | juce::RectanglePlacement::onlyReduceInSize)
                                .appliedTo (icon->getBounds().toFloat(), box)
                                .toNearestInt();
        g.drawImage (*icon, placed.getX(), placed.getY(), placed.getWidth(), placed.getHeight(), 0, 0,
                     icon->getWidth(), icon->getHeight());
    }

    // Wide rows keep file names in the left 70 % of the row.
    if (width <= wideRowWidth || folderRows[row])
        g.drawFittedText (text, 27, 0, width - 32, height, juce::Justification::centredLeft, 1, 0.7f);
    else
        g.drawFittedText (text, 32, 0, juce::roundToInt (0.7f * (float) width) - 32, height,
                          juce::Justification::centredLeft, 1, 0.7f);
}

void FileBrowser::selectedRowsChanged (int lastRowSelected)
{
    if (! juce::isPositiveAndBelow (lastRowSelected, entries.size()) || folderRows[lastRowSelected])
        return;

    const auto& file = *entries.getUnchecked (lastRowSelected);
    if (! file.hasFileExtension (".wav"))
        return;

    // A copy: the listener reads it later, and a relisting must not take it away.
    selectedFile = std::make_unique<juce::File> (file);
    sendChangeMessage();
}

void FileBrowser::deleteKeyPressed (int)
{
    if (onDeleteKey)
        onDeleteKey();
}

void FileBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (hasParentRow && row == 0)
    {
        doStepOutOfDirectory();
        return;
    }
    if (! juce::isPositiveAndBelow (row, entries.size()))
        return;

    const auto file = *entries.getUnchecked (row);
    if (! folderRows[row] && file.hasFileExtension (".kci"))
    {
        selectedFile.reset();
        doubleClickedFile = std::make_unique<juce::File> (file);
        sendChangeMessage();
        return;
    }
    if (file.isDirectory())
        doStepIntoDirectory (file.getFullPathName());
}

juce::var FileBrowser::getDragSourceDescription (const juce::SparseSet<int>& rows)
{
    // Quoted full paths in row order, so that paths with spaces survive the consumer's split.
    juce::StringArray paths;
    for (const auto& range : rows.getRanges())
        for (int row = range.getStart(); row < range.getEnd(); ++row)
            if (const auto* file = entries[row])
                paths.add (file->getFullPathName().quoted());
    return paths.joinIntoString (" ");
}

void FileBrowser::timerCallback()
{
    const auto folder = folderAt (currentDirectory);
    if (! folder.isDirectory())
        return;

    // One count per poll; the folder is listed again only when the count moved.
    if (FolderListing::countEntries (folder) != lastChildCount)
        Restart();
}

void FileBrowser::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}
