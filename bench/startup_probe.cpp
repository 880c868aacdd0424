// Linked into the benchmark's copy of the program: the start-up ends once the
// first window has painted.
#include <QCoreApplication>

#include "support/QuitWhenShown.h"

Q_COREAPP_STARTUP_FUNCTION(QuitWhenFirstWindowPainted)
