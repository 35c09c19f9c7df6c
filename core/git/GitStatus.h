#pragma once

#include <QHashFunctions>
#include <QString>

#include <variant>

namespace vellumtide {

// The overall git state of a project's repository. Case order is part of the contract.
struct GitStatus {
    struct NotARepo {
        bool operator==(const NotARepo&) const = default;
    };
    struct Dirty {
        int changedCount = 0;
        bool operator==(const Dirty&) const = default;
    };
    struct AheadOfRemote {
        int commits = 0;
        bool operator==(const AheadOfRemote&) const = default;
    };
    struct FullySynced {
        bool operator==(const FullySynced&) const = default;
    };
    struct NoUpstream {
        bool operator==(const NoUpstream&) const = default;
    };
    struct UpstreamGone {
        bool operator==(const UpstreamGone&) const = default;
    };
    struct NoRemote {
        bool operator==(const NoRemote&) const = default;
    };
    using Value
        = std::variant<NotARepo, Dirty, AheadOfRemote, FullySynced, NoUpstream, UpstreamGone, NoRemote>;

    Value value = NotARepo {};

    GitStatus() = default;
    template <typename Case>
    requires std::is_constructible_v<Value, Case> GitStatus(
        Case c) // NOLINT(google-explicit-constructor): reads like the enumeration it stands for
        : value(std::move(c))
    {
    }

    static GitStatus notARepo() { return NotARepo {}; }
    static GitStatus dirty(int changedCount) { return Dirty { changedCount }; }
    static GitStatus aheadOfRemote(int commits) { return AheadOfRemote { commits }; }
    static GitStatus fullySynced() { return FullySynced {}; }
    static GitStatus noUpstream() { return NoUpstream {}; }
    static GitStatus upstreamGone() { return UpstreamGone {}; }
    static GitStatus noRemote() { return NoRemote {}; }

    template <typename Case> bool is() const { return std::holds_alternative<Case>(value); }
    bool isDirty() const { return is<Dirty>(); }
    // Dirty with no change counted: how a repository whose state git could not read is reported, so that it
    // keeps everything of its own from being pre-selected or offered whole. Git itself never reports a
    // dirty repository without a change.
    bool isUnknown() const { return *this == dirty(0); }
    // Whether work here exists only on this machine: uncommitted changes, or commits no remote has. A
    // count of 0 still counts: the state itself says so.
    bool hasUnsyncedWork() const
    {
        return is<Dirty>() || is<AheadOfRemote>() || is<NoUpstream>() || is<UpstreamGone>();
    }

    bool operator==(const GitStatus&) const = default;
};

size_t qHash(const GitStatus& status, size_t seed = 0);

} // namespace vellumtide
