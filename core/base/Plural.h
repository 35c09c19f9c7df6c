#pragma once

#include <QString>

namespace vellumtide::Plural {

// A count and the form of its noun that agrees with it: "1 agent history", "2 agent histories",
// "0 caches". The program's texts are English, where only one takes the singular.
QString counted(qsizetype count, const char* one, const char* many);

} // namespace vellumtide::Plural
