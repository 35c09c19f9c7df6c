/*
 * Holds the state of a planned move as a variant, so one state applies at a time and only the
 * states that need a detail carry text. Callers test isReady or look at the alternative held in
 * `value`.
 */
#pragma once

#include <QString>

#include <variant>

namespace vellumtide {

// Whether a planned move can run now and, if not, why.
struct OrganizeStatus {
    // Even an empty alternative needs its own comparison, because the variant's == compares the
    // values held.
    struct Ready {
        bool operator==(const Ready&) const = default;
    };
    struct AlreadyOrganized {
        bool operator==(const AlreadyOrganized&) const = default;
    };
    struct DestinationTaken {
        bool operator==(const DestinationTaken&) const = default;
    };
    struct DuplicateDestination {
        bool operator==(const DuplicateDestination&) const = default;
    };
    struct Busy {
        QString who; // names the process working inside
        bool operator==(const Busy&) const = default;
    };
    struct UsedByShell {
        QString profile; // the start-up file's name
        bool operator==(const UsedByShell&) const = default;
    };
    struct OtherDisk {
        bool operator==(const OtherDisk&) const = default;
    };
    struct Missing {
        bool operator==(const Missing&) const = default;
    };

    // Ready stands first, which makes it the state of a default-constructed status; reordering the
    // list would change that.
    std::variant<Ready, AlreadyOrganized, DestinationTaken, DuplicateDestination, Busy, UsedByShell,
        OtherDisk, Missing>
        value;

    bool isReady() const { return std::holds_alternative<Ready>(value); }
    bool operator==(const OrganizeStatus&) const = default;
};

} // namespace vellumtide
