#pragma once

#include <QtGlobal>

#include <memory>

namespace lumora {

class LMListObserverRegistry;
struct LMListObserverRegistryState;

// Owns one observer registration and removes it when destroyed or reset, so an observer that
// keeps its observations as members is never called after its teardown. Outliving the
// observed object is harmless.
class LMListObservation {
public:
    LMListObservation() = default;
    LMListObservation(const LMListObservation&) = delete;
    LMListObservation& operator=(const LMListObservation&) = delete;
    LMListObservation(LMListObservation&& other) noexcept;
    LMListObservation& operator=(LMListObservation&& other) noexcept;
    ~LMListObservation();

    void reset();
    bool isActive() const;

private:
    friend class LMListObserverRegistry;
    LMListObservation(std::weak_ptr<LMListObserverRegistryState> registry, quint64 id);

    std::weak_ptr<LMListObserverRegistryState> registry_;
    quint64 id_ = 0;
};

} // namespace lumora
