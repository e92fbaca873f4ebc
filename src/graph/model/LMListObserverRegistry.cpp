/*
 * Registers handlers under a list key and calls the matching ones on each change. Registry and
 * observation handles meet in a shared state object: the registry owns it, and a handle holds it
 * weakly with the id of its entry. Destroying or resetting a handle removes the entry, and does
 * nothing once the state is gone.
 */
#include "graph/model/LMListObserverRegistry.h"

#include <algorithm>
#include <vector>

namespace lumora {

namespace {

struct Entry {
    quint64 id = 0;
    QString key;
    LMListObserverRegistry::Handler handler;
    bool wantsPrior = false;
    // Outlives the entry's place in the list: a delivery under way holds its own reference and
    // reads this flag before calling.
    bool active = true;
};

} // namespace

struct LMListObserverRegistryState {
    // Ids start at 1, so the 0 of an empty or moved-from handle matches no entry.
    quint64 nextId = 1;
    std::vector<std::shared_ptr<Entry>> entries;

    void remove(quint64 id)
    {
        const auto position = std::find_if(entries.begin(), entries.end(),
                                           [id](const auto& entry) { return entry->id == id; });
        if (position != entries.end()) {
            (*position)->active = false;
            entries.erase(position);
        }
    }

    bool contains(quint64 id) const
    {
        return std::any_of(entries.begin(), entries.end(),
                           [id](const auto& entry) { return entry->id == id; });
    }
};

LMListObservation::LMListObservation(std::weak_ptr<LMListObserverRegistryState> registry, quint64 id)
    : registry_(std::move(registry))
    , id_(id)
{
}

LMListObservation::LMListObservation(LMListObservation&& other) noexcept
    : registry_(std::move(other.registry_))
    , id_(std::exchange(other.id_, 0))
{
}

LMListObservation& LMListObservation::operator=(LMListObservation&& other) noexcept
{
    if (this != &other) {
        // The registration held so far has to go first; overwriting its id would leave its handler
        // registered with no handle to remove it.
        reset();
        registry_ = std::move(other.registry_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

LMListObservation::~LMListObservation()
{
    reset();
}

void LMListObservation::reset()
{
    if (auto registry = registry_.lock()) {
        registry->remove(id_);
    }
    registry_.reset();
    id_ = 0;
}

bool LMListObservation::isActive() const
{
    const auto registry = registry_.lock();
    return registry && registry->contains(id_);
}

LMListObserverRegistry::LMListObserverRegistry()
    : state_(std::make_shared<LMListObserverRegistryState>())
{
}

LMListObserverRegistry::~LMListObserverRegistry() = default;

LMListObservation LMListObserverRegistry::addObserver(const QString& key, Handler handler, Timing timing)
{
    auto entry = std::make_shared<Entry>();
    entry->id = state_->nextId++;
    entry->key = key;
    entry->handler = std::move(handler);
    entry->wantsPrior = timing == Timing::BeforeAndAfterChange;
    state_->entries.push_back(entry);
    return LMListObservation(state_, entry->id);
}

void LMListObserverRegistry::willChange(const QString& key, LMListChangeKind kind,
                                        const LMIndexSet& indexes) const
{
    deliver(key, LMListChange{kind, indexes, true});
}

void LMListObserverRegistry::didChange(const QString& key, LMListChangeKind kind,
                                       const LMIndexSet& indexes) const
{
    deliver(key, LMListChange{kind, indexes, false});
}

bool LMListObserverRegistry::hasObservers(const QString& key) const
{
    return std::any_of(state_->entries.begin(), state_->entries.end(),
                       [&key](const auto& entry) { return entry->key == key; });
}

void LMListObserverRegistry::deliver(const QString& key, const LMListChange& change) const
{
    // Handlers may add or remove observers while they run: walk a copy, skip the removed.
    const auto state = state_;
    // The copied pointers also keep an entry and its handler alive when the handler removes itself
    // while running. Holding the state lets a handle reset later in the round still mark its entry
    // inactive, even if a handler destroyed the registry.
    const std::vector<std::shared_ptr<Entry>> entries = state->entries;
    for (const auto& entry : entries) {
        // The flag is read just before each call, so when the first handler removes the second,
        // the second is skipped in this same round. Observers that asked for prior notices pass
        // this test for both notices, the others only for the later one.
        if (!entry->active || entry->key != key || (change.isPrior && !entry->wantsPrior)) {
            continue;
        }
        entry->handler(change);
    }
}

} // namespace lumora
