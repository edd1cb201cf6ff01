#pragma once

#include "archiveprogress.h"

#include <QVector>

#include <memory>

// One bar over steps done one after the other, each step given its share of the bar: every
// step sends its own total and advances, the bar only moves forward. A step sent again from
// its start (a second attempt) moves the bar on once it passes where the first one got.
class ProgressPhases
{
public:
    ProgressPhases(const ArchiveProgress &outer, const QVector<int> &shares)
        : m_state(std::make_shared<State>())
    {
        m_state->outer = outer;
        int sum = 0;
        for (int share : shares)
            sum += share;
        qint64 start = 0;
        for (int share : shares) {
            const qint64 span = Units * share / qMax(1, sum);
            m_state->phases.append({start, span});
            start += span;
        }
        outer.notifyTotal(start);
    }

    // The notices of step i; the last step's end is the end of the whole bar.
    ArchiveProgress phase(int i) const
    {
        const std::shared_ptr<State> state = m_state;
        ArchiveProgress progress;
        progress.total = [state, i](qint64 bytes) {
            Phase &phase = state->phases[i];
            phase.total = bytes;
            phase.done = 0;
        };
        progress.advanced = [state, i](qint64 bytes) {
            Phase &phase = state->phases[i];
            phase.done += bytes;
            state->moveTo(i, phase.total > 0 ? phase.span * qMin(phase.done, phase.total) / phase.total
                                             : phase.span);
        };
        progress.endOfBatch = [state, i] {
            state->moveTo(i, state->phases.at(i).span);
            if (i == state->phases.size() - 1)
                state->outer.notifyEnd();
        };
        return progress;
    }

private:
    static constexpr qint64 Units = 1000000;
    struct Phase {
        qint64 start = 0;
        qint64 span = 0;
        qint64 total = 0;
        qint64 done = 0;
    };
    struct State {
        ArchiveProgress outer;
        QVector<Phase> phases;
        qint64 reported = 0;

        void moveTo(int i, qint64 withinPhase)
        {
            const qint64 target = phases.at(i).start + withinPhase;
            if (target > reported) {
                outer.notifyAdvanced(target - reported);
                reported = target;
            }
        }
    };
    std::shared_ptr<State> m_state;
};
