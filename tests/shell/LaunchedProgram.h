#pragma once

#include "shell/LMLumoraMusicOSXAppDelegate.h"
#include "shell/LumoraWindow.h"

#include <memory>

namespace lumora::test {

// The program as its main starts it: the delegate built and launched, its window shown. The
// caller waits for the window to be exposed before driving it.
inline std::unique_ptr<LMLumoraMusicOSXAppDelegate> launchProgram()
{
    auto delegate = std::make_unique<LMLumoraMusicOSXAppDelegate>();
    delegate->awakeFromNib();
    delegate->applicationDidFinishLaunching();
    delegate->window()->show();
    return delegate;
}

} // namespace lumora::test
