#include "services/FolderPicker.h"

#include "services/FolderChooserDialog.h"

#include "base/LinkFollower.h"

#include <QCoreApplication>
#include <QDir>

#include <array>

namespace mossgate {

namespace {

struct RefusedRoot {
    QString path;
    const char* label;
};

QString standardized(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool samePath(const QString& a, const QString& b)
{
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// An unresolvable side never matches. Asked on the window's thread (a folder given at start-up), so each
// link is followed only onto a drive that answers within the chooser's bound: a link chain onto a stopped
// drive leads to none of the refused folders.
bool sameCanonicalItem(const QString& a, const QString& b)
{
    vellumtide::LinkFollower links(FolderChooserDialog::answerSeconds);
    const std::optional<QString> canonicalA = links.follow(a).real;
    if (!canonicalA) return false;
    const std::optional<QString> canonicalB = links.follow(b).real;
    return canonicalB && samePath(*canonicalA, *canonicalB);
}

std::array<RefusedRoot, 4> refusedRoots()
{
    const QDir home(standardized(QDir::homePath()));
    return { {
        { QStringLiteral("/"), QT_TRANSLATE_NOOP("FolderPicker", "the whole disk") },
        { home.filePath(QStringLiteral("Library")), QT_TRANSLATE_NOOP("FolderPicker", "the Library folder") },
        { home.filePath(QStringLiteral("Desktop")), QT_TRANSLATE_NOOP("FolderPicker", "the whole Desktop") },
        { home.filePath(QStringLiteral("Documents")),
            QT_TRANSLATE_NOOP("FolderPicker", "the whole Documents folder") },
    } };
}

} // namespace

std::optional<QString> chooseProjectsFolder(QWidget* parent)
{
    return chooseFolder(parent,
        QCoreApplication::translate("FolderPicker", "Choose the folder that holds your dev projects"),
        QCoreApplication::translate("FolderPicker", "Scan"));
}

std::optional<QString> chooseFolder(QWidget* parent, const QString& message, const QString& prompt)
{
    return chooseFolderIn(parent, message, prompt, {});
}

std::optional<QString> chooseFolderIn(
    QWidget* parent, const QString& message, const QString& prompt, const QString& startIn)
{
    // Without a folder of its own the dialog would open in the process's working folder, which means
    // nothing to the user.
    FolderChooserDialog dialog(parent, message, prompt, startIn.isEmpty() ? QDir::homePath() : startIn);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.folder();
}

std::optional<QString> scanRootRefusal(const QString& path)
{
    const QString given = standardized(path);
    for (const RefusedRoot& root : refusedRoots()) {
        if (samePath(given, root.path) || sameCanonicalItem(given, root.path))
            return QStringLiteral(
                "Scanning %1 is not supported for safety. Choose the folder that holds your dev "
                "projects, for example ~/Code.")
                .arg(QCoreApplication::translate("FolderPicker", root.label));
    }
    return std::nullopt;
}

} // namespace mossgate
