#pragma once

#include <QString>

namespace lumora {

// What the program says of itself in request headers, usage events and feedback mails.
class ApplicationInfo {
public:
    // The build setting LUMORA_BUNDLE_ID.
    static QString bundleIdentifier();
    // The program's version, as the build gives it ("0.1.0").
    static QString bundleVersion();
    // The program's short name, without spaces ("LumoraMusic").
    static QString bundleName();
};

} // namespace lumora
