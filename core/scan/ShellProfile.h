#pragma once

#include "scan/ShellReferences.h"

#include <QProcessEnvironment>
#include <QString>

namespace vellumtide {

// Reads the shell start-up files in a home folder for the paths they mention. Changes nothing.
namespace ShellProfile {

// Reads ".zshenv", ".zprofile", ".zshrc", ".zlogin", ".profile", ".bash_profile", ".bashrc" and
// ".bash_login" in `home`, in that order. A path counts when it is spelled from the home folder
// ("$HOME/", "${HOME}/", "~/" or the home path itself) and does not lie in a hidden folder of the
// home folder. A missing, unreadable or non-UTF-8 file contributes nothing. Never fails.
ShellReferences references(const QString& home);

// The variables the same start-up files set for the tools (`export GOPATH=$HOME/Code`, `CARGO_HOME=~/x`,
// `declare -x …`, `typeset -x …`), a later setting replacing an earlier one. A value is kept only where it is
// spelled from the home folder ("$HOME", "${HOME}", "~" at the start of a path), from a variable set before
// in these files, or from plain text; one that asks anything else (another variable, a command's output)
// says nothing the files alone can tell, and leaves the variable unset. HOME is the given home.
QProcessEnvironment variables(const QString& home);

// The text without its shell comments: "#" after white space, outside quotes, up to the line end.
QString stripComments(const QString& text);

} // namespace ShellProfile

} // namespace vellumtide
