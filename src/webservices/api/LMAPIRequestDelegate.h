#pragma once

namespace lumora {

class LMAbstractAPIRequest;

// Told when a request has ended, after its result dictionary is complete.
class LMAPIRequestDelegate {
public:
    virtual ~LMAPIRequestDelegate() = default;

    virtual void requestDidFinish(LMAbstractAPIRequest& request);
};

} // namespace lumora
