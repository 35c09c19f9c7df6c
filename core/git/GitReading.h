#pragma once

#include "git/GitDetails.h"
#include "git/GitFacts.h"

#include <QString>

#include <variant>

namespace vellumtide {

// What reading one repository's state gave: the details and facts git reported, or why git gave no answer.
//
// A failure means the state is unknown. It must never be treated as a safe state, and in particular not as
// GitStatus::notARepo: a large dirty repository whose status run timed out would otherwise look like a plain
// folder, and its items would be offered (and pre-selected) as if nothing could be lost. notARepo details are
// an answer, given only when git ran, failed, and no ".git" exists in the folder or above it.
struct GitReading {
    struct Failure {
        enum class Reason {
            // git could not be started
            launchFailed,
            // the status run outlived its time limit
            timedOut,
            // the caller asked to stop; whatever git gave is not used
            cancelled,
            // git ran in a folder that lies in a repository and failed (for instance one it refuses to trust)
            gitFailed,
        };
        Reason reason = Reason::gitFailed;
        // In words, for logs: the runner's message, or git's exit code and error text.
        QString message;

        bool operator==(const Failure&) const = default;
    };

    struct Answer {
        GitDetails details;
        GitFacts facts;

        bool operator==(const Answer&) const = default;
    };

    std::variant<Answer, Failure> outcome;

    // The details git reported (GitDetails::notARepo() outside any repository); null after a failure.
    const GitDetails* details() const
    {
        const Answer* answer = std::get_if<Answer>(&outcome);
        return answer ? &answer->details : nullptr;
    }
    // The facts beside them; null after a failure.
    const GitFacts* facts() const
    {
        const Answer* answer = std::get_if<Answer>(&outcome);
        return answer ? &answer->facts : nullptr;
    }
    // Why git gave no answer; null when it did.
    const Failure* failure() const { return std::get_if<Failure>(&outcome); }

    bool operator==(const GitReading&) const = default;
};

} // namespace vellumtide
