#pragma once

#include "graph/model/LMListChange.h"
#include "graph/model/LMListObservation.h"

#include <QString>

#include <functional>
#include <memory>

namespace lumora {

struct LMListObserverRegistryState;

// The observers of an object's observable lists, by list key ("nodes", "edges").
//
// Delivery is synchronous, on the thread that makes the change, in the order the observers
// registered. An observer may register or remove observers (itself included) while it is
// being told; a removed observer is not told again, one added during a delivery is first told
// of the next change. The registry takes no lock: like the lists it reports on, it is used
// under whatever lock serialises the owner's changes.
class LMListObserverRegistry {
public:
    using Handler = std::function<void(const LMListChange& change)>;

    enum class Timing {
        AfterChange,          // told once each change is made
        BeforeAndAfterChange, // also told, with isPrior set, just before each change
    };

    LMListObserverRegistry();
    ~LMListObserverRegistry();
    LMListObserverRegistry(const LMListObserverRegistry&) = delete;
    LMListObserverRegistry& operator=(const LMListObserverRegistry&) = delete;

    [[nodiscard]] LMListObservation addObserver(const QString& key, Handler handler,
                                                Timing timing = Timing::AfterChange);

    void willChange(const QString& key, LMListChangeKind kind, const LMIndexSet& indexes) const;
    void didChange(const QString& key, LMListChangeKind kind, const LMIndexSet& indexes) const;

    bool hasObservers(const QString& key) const;

private:
    void deliver(const QString& key, const LMListChange& change) const;

    std::shared_ptr<LMListObserverRegistryState> state_;
};

} // namespace lumora
