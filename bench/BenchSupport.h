#pragma once

#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

// What several benchmarks share: their options, their clock and the machine's process count.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline int processCount()
{
    return static_cast<int>(
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs).filter(QRegularExpression("^\\d+$")).size());
}

// Reads "--name N" pairs after the first `first` arguments into the numbers named, each starting at its
// default: `readNumbers(argc, argv, 2, { { "--files", &files }, { "--rounds", &rounds } })`. A name it does
// not know is passed over.
inline void readNumbers(
    int argc, char** argv, int first, std::initializer_list<std::pair<const char*, int*>> numbers)
{
    for (int index = first; index + 1 < argc; index += 2)
        for (const auto& [name, number] : numbers)
            if (std::strcmp(argv[index], name) == 0) *number = std::atoi(argv[index + 1]);
}

} // namespace bench
