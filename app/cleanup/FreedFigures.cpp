/*
 * Caches the freed-space figures and recounts them lazily: invalidate() only marks them stale, and
 * the next figures() gathers inputs and counts, in place or on a worker. A worker gets its own
 * inputs and touches no member; its result is stored back here before arrived() is emitted.
 */
#include "cleanup/FreedFigures.h"

#include "widgets/NextTurn.h"

#include <QtConcurrent>

namespace mossgate {

using vellumtide::FreedSpace;
using vellumtide::Measurement;

FreedFigures::FreedFigures(Gather gather, QObject* parent)
    : QObject(parent)
    , m_gather(std::move(gather))
{
}

void FreedFigures::invalidate()
{
    ++m_change;
    m_stale = true;
}

const FreedFigures::Figures& FreedFigures::figures()
{
    // One count runs at a time. Reads during it get the previous figures, which are empty before
    // the first count has finished.
    if (!m_stale || m_counting) return m_figures;
    Inputs inputs = m_gather();
    qsizetype links = 0;
    for (const Measurement& part : std::as_const(inputs.parts))
        links += part.linked.size();
    if (links <= linksCountedAtOnce) {
        m_figures = of(inputs);
        m_stale = false;
        return m_figures;
    }
    m_counting = true;
    applyOnNextTurn(QtConcurrent::run([inputs = std::move(inputs)] { return of(inputs); }), this,
        [this, change = m_change](const Figures& figures) {
            m_counting = false;
            m_figures = figures;
            // If a count starts at change 3 and invalidate() makes it 4 meanwhile, the result is
            // stored but stays stale, so the next read counts again.
            m_stale = change != m_change;
            Q_EMIT arrived();
        });
    return m_figures;
}

FreedFigures::Figures FreedFigures::of(const Inputs& inputs)
{
    Figures figures;
    for (auto part = inputs.parts.cbegin(); part != inputs.parts.cend(); ++part)
        figures.alone.insert(part.key(), FreedSpace::alone(*part));
    for (auto set = inputs.sets.cbegin(); set != inputs.sets.cend(); ++set) {
        FreedSpace together;
        // Keys without a measurement are skipped, yet the set still gets an entry.
        for (const QString& key : *set)
            if (const auto part = inputs.parts.constFind(key); part != inputs.parts.cend())
                together.set(key, *part);
        figures.sets.insert(set.key(), together.together());
    }
    return figures;
}

} // namespace mossgate
