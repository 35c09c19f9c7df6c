#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace vellumtide::test {

// An environment that holds exactly `variables`, each written NAME=value.
inline QProcessEnvironment environmentOf(const QStringList& variables)
{
    QProcessEnvironment environment;
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return environment;
}

} // namespace vellumtide::test
