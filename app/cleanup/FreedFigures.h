#pragma once

#include "scan/FreedSpace.h"
#include "scan/Measurement.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace mossgate {

// What the sets a scan's pages show free together (see FreedSpace), worked out from their measurements once
// per change, at the first read after it. Counting files with several links takes as long as they are many:
// a few thousand are counted at once, more on a worker, and until its figures are in the window reads the
// ones before, never waiting. Main thread only.
class FreedFigures : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        // Every measured thing by key.
        QHash<QString, vellumtide::Measurement> parts;
        // By name, the keys of the parts whose removal together is counted.
        QHash<QString, QStringList> sets;
    };
    struct Figures {
        // By part key: what removing it alone frees, and why that is less than its size.
        QHash<QString, vellumtide::FreedSpace::Alone> alone;
        // By set name: what removing the set together frees, and why that is less than its sizes added up.
        QHash<QString, vellumtide::FreedSpace::Alone> sets;
    };
    using Gather = std::function<Inputs()>;

    // More paths of files with several links than this are counted on a worker.
    static constexpr qsizetype linksCountedAtOnce = 5'000;

    // `gather` gives the inputs as they are now; it is called on the main thread at a read after a change.
    explicit FreedFigures(Gather gather, QObject* parent = nullptr);

    // What the figures are made of has changed.
    void invalidate();
    // The figures of the latest change, or while a worker counts them, the latest it gave.
    const Figures& figures();

    static Figures of(const Inputs& inputs);

Q_SIGNALS:
    // A worker's figures are in.
    void arrived();

private:
    Gather m_gather;
    Figures m_figures;
    quint64 m_change = 0; // counts the changes, so that figures of inputs changed since are known stale
    bool m_stale = true;
    bool m_counting = false;
};

} // namespace mossgate
