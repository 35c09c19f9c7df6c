#pragma once

#include <QString>

namespace vellumtide::test {

// One project folder holding every kind of item a project can hold, for the round trips that must give it
// back exactly (an archive and its restore, a move and its undo, the Trash and its put-back):
//   .env and secrets/id_ed25519 (0600), secrets/ (0700), run.sh (0755), src/main.c (0644);
//   links: relative (latest -> src/main.c), absolute (system -> /etc/hostname) and dangling
//   (dangling -> missing/nowhere);
//   a hard-linked pair (src/hard-a, src/hard-b); an empty folder (empty/);
//   a decomposed name (café.txt in NFD), a 255-byte name, and a name with a quote and a space.
// With `asRepository` the folder is also a git repository with all of it committed, so that `git status`
// after a trip shows whether a mode or a link came back changed. Compare trips with snapshotTree().
// Fails the running test when something cannot be made.
void makeEveryKindTree(const QString& root, bool asRepository = false);

// The 255-byte name of the tree's longest entry.
QString longestEveryKindName();

// `git status --porcelain` of a repository made by makeEveryKindTree (empty when clean); fails the running
// test when git does not answer.
QString everyKindGitStatus(const QString& root);

} // namespace vellumtide::test
