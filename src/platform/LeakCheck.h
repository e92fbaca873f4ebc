#pragma once

namespace lumora {

// AddressSanitizer builds check for leaks when the process ends. This keeps the software OpenGL
// driver loaded until then (those builds load it at start for that), so that what it keeps for
// the life of the process stays reachable and its frames can be named, and sets aside what the
// uninstrumented libraries the program loads keep at exit. The program and the test programs
// call it first thing in main; in other builds it does nothing.
void prepareLeakCheck();

} // namespace lumora
