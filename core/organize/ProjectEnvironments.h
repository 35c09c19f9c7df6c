#pragma once

#include <QHash>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vellumtide {

// The Python environments a move of a project breaks: each holds its own absolute path (in its scripts'
// first lines and its activation scripts), and a virtualenvwrapper environment names its project's folder
// in its ".project" file. None of them works from the new place; they are made again there.
namespace ProjectEnvironments {

// The virtualenvwrapper environments (`$WORKON_HOME`, else ~/.virtualenvs) by the folder their ".project"
// file names, cleaned.
QHash<QString, QStringList> byProject(const QString& home, const QProcessEnvironment& environment);

// The environments in `folder` (a virtual environment's "pyvenv.cfg" or a conda environment's
// "conda-meta", in the folder's own folders and one level further in its visible ones) and those of
// `elsewhere` that name `folder` or a folder in it; sorted, absolute.
QStringList of(const QString& folder, const QHash<QString, QStringList>& elsewhere);

} // namespace ProjectEnvironments

} // namespace vellumtide
