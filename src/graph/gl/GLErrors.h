#pragma once

// Error handling around every use of the map's OpenGL context: errors pending when the
// context is taken are somebody else's and are dropped; errors pending when it is handed back
// were caused by the holder and are logged with the call stack.

namespace lumora {

// Reads OpenGL errors until none is pending and discards them.
void glDrainErrors();

// Logs every pending OpenGL error, then the call stack once; answers whether there was any.
bool glReportErrors();

// The standard name of an OpenGL error code ("GL_INVALID_ENUM", ...).
const char* glErrorString(unsigned int code);

} // namespace lumora
