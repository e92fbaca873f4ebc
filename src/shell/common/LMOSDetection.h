#pragma once

namespace lumora {

// Tells callers which popover kind the system offers. There is one kind here (Popover's own
// panel), so callers always take the modern branch.
class LMOSDetection {
public:
    static bool isSnowLeopard() { return false; }
};

} // namespace lumora
