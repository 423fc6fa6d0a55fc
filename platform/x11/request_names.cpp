// The extension behind a request's major opcode, from Xlib's own records
// of the connection.
#include "platform/x11/request_names.h"

#include <X11/Xlibint.h>

const char* X11ExtensionName(Display* display, int major)
{
    if (major < 128)
        return nullptr;
    for (_XExtension* extension = display->ext_procs; extension; extension = extension->next) {
        if (extension->codes.major_opcode == major)
            return extension->name;
    }
    return nullptr;
}
