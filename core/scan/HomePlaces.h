#pragma once

#include "scan/HomeMap.h"

#include <QList>

namespace vellumtide {

// The folders the features answer for (archive copies the catalog records, models folders, SDKs, installed
// apps), registered by whoever found them so that `HomeMap::current` knows them on any thread: every
// remover reaches the Trash from its own thread without knowing what the window listed.
class HomePlaces {
public:
    HomePlaces() = default;
    ~HomePlaces();
    HomePlaces(const HomePlaces&) = delete;
    HomePlaces& operator=(const HomePlaces&) = delete;

    // Replaces what this holder registered with `places`; they stay known until the next call or this
    // holder's end.
    void set(const QList<HomeMap::Place>& places);

    // The places of every living holder. Safe from any thread.
    static QList<HomeMap::Place> all();

private:
    quint64 m_id = 0;
};

} // namespace vellumtide
