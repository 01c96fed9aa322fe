#include "InstrumentFileCommands.h"

#include "AuditionChain.h"
#include "BrowserFolder.h"
#include "EditHistory.h"
#include "InstrumentTransfer.h"
#include "OpenFileWatch.h"
#include "PanelStack.h"
#include "RecentInstruments.h"
#include "SampleNotices.h"
#include "UserDialogs.h"

InstrumentFileCommands::InstrumentFileCommands (AuditionChain& s, PanelStack& p, EditHistory& h, const BrowserFolder& f,
                                                RecentInstruments& r, UserDialogs& d, OpenFileWatch& w)
    : sound (s), panels (p), history (h), folder (f), recent (r), dialogs (d), watch (w)
{
}

bool InstrumentFileCommands::saveInstrument()
{
    history.commitPending();
    if (!panels.writeTo (*sound.instrumentModel))
        return false;

    // Said before anything is chosen: the samples another program took away from the opened
    // file cannot be written, and the user should know it before the save, not only after.
    const auto unreadable = sound.instrumentModel->UnreadableSamples();
    if (!unreadable.empty())
    {
        watch.toldOf (unreadable);
        dialogs.showMessage (
            juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
            SampleNotices::beforeSave (SampleNotices::namesOf (sound.instrumentModel->wavePool, unreadable)));
    }

    juce::File chosen;
    if (!dialogs.chooseFileToSave ("Save Korvane Instrument as ", folder.folder(), "*.kci", chosen))
        return false;

    juce::String path = chosen.getFullPathName();
    // "Drums.KCI" is a Korvane instrument already, as the choosers' "*.kci" pattern agrees.
    const bool nameExtended = !chosen.getFileName().endsWithIgnoreCase (".kci");
    if (nameExtended)
        path += ".kci";

    // The chooser asked about the name as typed; the file it becomes may exist too.
    const juce::File target (path);
    if (nameExtended && target.exists() &&
        !dialogs.askOkCancel (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                              "\"" + target.getFileName() + "\" already exists.\nDo you want to replace it?"))
        return false;

    // The writer replaces the target only with a complete file, so nothing is deleted first.
    // Off the message thread: a large instrument takes seconds to write.
    auto& model = *sound.instrumentModel;
    model.lastError.clear();
    const bool written = dialogs.runLongTask ("Saving " + target.getFileName(),
                                              [&] (UserDialogs::LongTask& task)
                                              {
                                                  model.cancelRequested = &task.cancelled;
                                                  model.saveProgress = [&task] (double done) { task.report (done); };
                                                  const bool ok = model.ConvertInstrument (path.toRawUTF8());
                                                  model.cancelRequested = nullptr;
                                                  model.saveProgress = nullptr;
                                                  return ok;
                                              });
    if (!written && model.lastError == CInstrument::kCancelledText)
        return false; // cancelled: the file that was there stays
    // Another program changed the open file while the save read it: the save stopped, and says
    // which samples the next one leaves out (the window's watch need not say it again).
    if (const auto lost = model.UnreadableSamples(); !written && lost.size() > unreadable.size())
    {
        watch.toldOf (lost);
        dialogs.showMessage (
            juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
            SampleNotices::changedDuringSave (target.getFileName(), SampleNotices::namesOf (model.wavePool, lost)));
        return false;
    }
    if (!written)
    {
        const auto why = model.lastError.empty() ? juce::String ("The folder may be read-only or the disk full.")
                                                 : juce::String::fromUTF8 (model.lastError.c_str());
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "The instrument could not be saved to\n" + path + "\n\n" + why);
        return false;
    }

    // The user confirmed overwriting the chosen file; with ".kci" appended, it is replaced
    // by the new file in spirit, and removed now that that file is safely written.
    if (nameExtended && chosen.existsAsFile())
        chosen.deleteFile();
    history.markSaved();
    recent.add (target);
    if (!model.samplesLeftOut.empty())
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             SampleNotices::afterSave (model.samplesLeftOut));
    return true;
}

void InstrumentFileCommands::openInstrument()
{
    if (!confirmDiscardingChanges())
        return;
    juce::File chosen;
    if (!dialogs.chooseFileToOpen ("Choose Korvane Instrument to Open", folder.folder(), "*.kci", chosen))
        return;
    openInstrumentFile (chosen);
}

bool InstrumentFileCommands::openInstrumentFile (const juce::File& file)
{
    // Load on the side: a damaged file must not cost the work in the editor.
    CInstrument loaded (sound.instrumentModel->sampleRate);
    loaded.wavePool.sampleRate = sound.instrumentModel->wavePool.sampleRate;
    const auto path = file.getFullPathName();
    const bool read = dialogs.runLongTask ("Opening " + file.getFileName(),
                                           [&] (UserDialogs::LongTask& task)
                                           {
                                               loaded.cancelRequested = &task.cancelled;
                                               const bool ok = loaded.LoadCompressedInstrument (path.toRawUTF8());
                                               loaded.cancelRequested = nullptr;
                                               return ok;
                                           });
    if (!read && (loaded.isLoaded || loaded.lastError == CInstrument::kCancelledText))
        return false; // cancelled: the editor keeps the instrument it had
    if (!read)
    {
        const auto why = loaded.lastError.empty() ? juce::String ("It is not a Korvane instrument or it is damaged.")
                                                  : juce::String::fromUTF8 (loaded.lastError.c_str());
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "The file\n" + file.getFullPathName() + "\ncould not be opened.\n\n" + why);
        recent.remove (file);
        return false;
    }

    // Refused whole rather than shown in part: a grid cut to what the editor can show would
    // lose the rest at the next save.
    juce::String tooLarge;
    if (!InstrumentTransfer::fitsEditor (loaded, tooLarge))
    {
        dialogs.showMessage (juce::MessageBoxIconType::WarningIcon, "Instrument Editor",
                             "The file\n" + file.getFullPathName() + "\ncannot be opened in the editor. " + tooLarge);
        return false;
    }

    sound.stopAudition();
    loaded.MoveContentTo (*sound.instrumentModel);
    panels.fillFrom (*sound.instrumentModel);
    history.reset();
    recent.add (file);
    return true;
}

bool InstrumentFileCommands::openAfterAsking (const juce::File& file)
{
    return confirmDiscardingChanges() && openInstrumentFile (file);
}

void InstrumentFileCommands::openRecent()
{
    auto menu = recent.menu();
    if (menu.getNumItems() == 0)
        menu.addItem (-1, "No instrument opened or saved yet", false);
    const auto file = recent.fileForItem (dialogs.showPopupMenu (menu));
    if (file != juce::File())
        openAfterAsking (file);
}

void InstrumentFileCommands::newInstrument()
{
    if (!confirmDiscardingChanges())
        return;
    // Nothing of the old instrument stays: its samples go, and with them the last hold on the
    // file they were opened from. Nothing may read them meanwhile.
    sound.stopAudition();
    auto& model = *sound.instrumentModel;
    CInstrument empty (model.sampleRate);
    empty.wavePool.sampleRate = model.wavePool.sampleRate;
    empty.MoveContentTo (model);
    model.samplesLeftOut.clear();
    panels.removeAllPanels();
    panels.addPanel();
    history.reset();
}

bool InstrumentFileCommands::confirmDiscardingChanges()
{
    if (!history.hasUnsavedChanges())
        return true;

    switch (dialogs.askSaveDiscardCancel ("Instrument Editor", "Save changes to the instrument?"))
    {
    case UserDialogs::SaveChoice::save:
        return saveInstrument();
    case UserDialogs::SaveChoice::discard:
        return true;
    case UserDialogs::SaveChoice::cancel:
        break;
    }
    return false;
}
