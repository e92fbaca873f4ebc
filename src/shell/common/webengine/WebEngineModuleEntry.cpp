// The module's two entry points, looked up by name when the program loads it.

#include "shell/common/webengine/WebEngineBrowser.h"

#define LUMORA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

LUMORA_MODULE_EXPORT int lumora_embedded_browser_interface()
{
    return lumora::EmbeddedBrowser::interfaceVersion;
}

LUMORA_MODULE_EXPORT lumora::EmbeddedBrowser* lumora_make_embedded_browser(const lumora::EmbeddedBrowser::Options* options, QWidget* parent)
{
    // Nothing may unwind into the program, which was not built to expect it here.
    try {
        return new lumora::WebEngineBrowser(options ? *options : lumora::EmbeddedBrowser::Options{}, parent);
    } catch (...) {
        return nullptr;
    }
}
