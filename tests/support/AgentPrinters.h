/*
 * Turns agent records into one line of text for GoogleTest, which finds PrintTo by
 * argument-dependent lookup, so the overloads need to sit in the namespace of the types they
 * print. The describe() helpers render the optional fields.
 */
#pragma once

#include "agents/AgentSession.h"
#include "agents/AgentWorkspace.h"
#include "agents/RelinkReport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>

// Lets GoogleTest show agent records by their fields when an expectation fails.
namespace vellumtide {

// A present text is quoted and a missing one is a bare none, so an empty text and the text "none"
// can both be told from a missing value.
inline std::string describe(const std::optional<QString>& text)
{
    return text ? '"' + text->toStdString() + '"' : std::string("none");
}

inline std::string describe(const std::optional<QDateTime>& date)
{
    // Milliseconds are kept so that two times within the same second don't print alike.
    return date ? date->toString(Qt::ISODateWithMs).toStdString() : std::string("none");
}

inline void PrintTo(const AgentSession& s, std::ostream* os)
{
    *os << '{' << toString(s.agent).toStdString() << ' ' << s.id.toStdString() << " desktop=" << describe(s.desktopID)
        << " title=" << describe(s.title) << " cwd=" << s.cwd.toStdString() << " updated=" << describe(s.updatedAt)
        << '}';
}

inline void PrintTo(const AgentWorkspace& w, std::ostream* os)
{
    *os << '{' << toString(w.agent).toStdString() << ' ' << w.folder.toStdString()
        << " used=" << describe(w.lastUsedAt) << ' ' << w.appName.toStdString() << ' ' << w.appBundleID.toStdString()
        << '}';
}

inline void PrintTo(const RelinkReport& r, std::ostream* os)
{
    *os << QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace vellumtide
