// Ends the application's message loop once the first window has painted, so a
// benchmark can time a start-up to the first window on screen. Not part of the
// program: only test and benchmark builds link it.
#pragma once

// Needs the Qt application object; acts once, then removes itself.
void QuitWhenFirstWindowPainted();
