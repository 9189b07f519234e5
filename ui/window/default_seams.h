#pragma once

#include "ui/common/ui_seams.h"

#include <QStringList>

namespace tarvolin {

// The real dialogs, settings, keychain and processes of the window.
UiSeams DefaultSeams();

// The names chosen in the Open dialog must fit 2048 characters, counted as the folder and each
// file name, each followed by a NUL, and one more NUL (a single file: its path and a NUL).
inline constexpr int kMaxChosenNamesLength = 2048;
LogChoice ChoiceFromDialog(const QStringList& chosenPaths);

} // namespace tarvolin
