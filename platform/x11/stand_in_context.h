// A context to make current when none is, for OpenGL and GLU calls made
// after the program's own context was deleted under it.
#ifndef TEXFILTER_PLATFORM_X11_STAND_IN_CONTEXT_H
#define TEXFILTER_PLATFORM_X11_STAND_IN_CONTEXT_H

// Makes a throw-away context, not current yet, while the server can still
// be asked: once the connection is lost no context can be made.
void X11PrepareStandInContext();
// Makes the prepared context current when none is, so that those calls do
// no harm.
void X11MakeStandInContextCurrent();
// Throws away a prepared context that was not needed.
void X11DiscardStandInContext();

#endif
