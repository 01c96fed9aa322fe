// Stand-in until the browser lands.
#include "FileBrowser.h"

FileBrowser::FileBrowser() : juce::ListBox ("d+d source", nullptr) {}
FileBrowser::~FileBrowser() = default;
void FileBrowser::setBrowserForEditor (bool forEditor) { editorMode = forEditor; }
void FileBrowser::SetCurrentDir (juce::String directory) { currentDirectory = directory; }
void FileBrowser::Restart() {}
void FileBrowser::scanCurrentDirectory (juce::String, bool, bool) {}
void FileBrowser::doStepIntoDirectory (juce::String) {}
void FileBrowser::doStepOutOfDirectory() {}
const juce::File* FileBrowser::getSelectedFile() const { return selectedFile.get(); }
const juce::File* FileBrowser::getdoubleClickedFile() const { return doubleClickedFile.get(); }
int FileBrowser::getNumRows() { return 0; }
void FileBrowser::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void FileBrowser::selectedRowsChanged (int) {}
void FileBrowser::listBoxItemDoubleClicked (int, const juce::MouseEvent&) {}
juce::var FileBrowser::getDragSourceDescription (const juce::SparseSet<int>&) { return {}; }
void FileBrowser::timerCallback() {}
void FileBrowser::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
