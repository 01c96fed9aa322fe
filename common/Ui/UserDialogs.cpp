#include "UserDialogs.h"

#include "JuceUserDialogs.h"

namespace
{
UserDialogs* installedDialogs = nullptr;
}

UserDialogs& UserDialogs::get()
{
    static JuceUserDialogs juceDialogs;
    return installedDialogs != nullptr ? *installedDialogs : juceDialogs;
}

void UserDialogs::install (UserDialogs* dialogs)
{
    installedDialogs = dialogs;
}
