/*
 * Lets the user type or browse to a folder while the disk is asked on worker threads. Typing
 * (after a pause), a click or a newly made folder leads to look(), which runs lookAt() on a worker
 * and hands its answer to present(). Each start raises m_looks and its callback remembers the
 * number it got, so an overtaken answer is dropped. The choose and new-folder buttons stay
 * disabled from a change of path until a look has found a folder there.
 */
#include "services/FolderChooserDialog.h"

#include "widgets/NextTurn.h"

#include "base/BoundedWork.h"
#include "base/LinkFollower.h"
#include "base/MountAnswers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace mossgate {

namespace {

// Long enough that a look does not start at each key typed.
constexpr int typingPauseMs = 250;

// Whether `real` (every link followed, on a drive that answered) is a folder.
bool isRealFolder(const QString& real)
{
    struct stat info { };
    // lstat() does not follow a final link, so a path that became a link after it was resolved
    // counts as no folder instead of leading elsewhere.
    return ::lstat(QFile::encodeName(real).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FolderChooserDialog::FolderChooserDialog(
    QWidget* parent, const QString& message, const QString& prompt, const QString& startIn)
    : QDialog(parent)
    , m_path(new QLineEdit(QDir::cleanPath(startIn), this))
    , m_subfolders(new QListWidget(this))
    , m_state(new QLabel(this))
    , m_choose(new QPushButton(prompt, this))
    , m_newFolder(new QPushButton(tr("New Folder"), this))
    , m_typing(new QTimer(this))
{
    setObjectName(QStringLiteral("FolderChooserDialog"));
    setWindowTitle(message);
    m_path->setObjectName(QStringLiteral("folderPathField"));
    m_subfolders->setObjectName(QStringLiteral("subfolderList"));
    m_state->setObjectName(QStringLiteral("folderLookState"));
    m_state->setWordWrap(true);
    m_choose->setObjectName(QStringLiteral("chooseFolderButton"));
    m_choose->setEnabled(false);
    m_choose->setDefault(true);
    auto* up = new QPushButton(tr("Enclosing Folder"), this);
    up->setObjectName(QStringLiteral("enclosingFolderButton"));
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_newFolder->setEnabled(false);
    // Push buttons in a dialog are auto-default, so without this Enter would press New Folder
    // while it has the focus.
    m_newFolder->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_newFolder, QDialogButtonBox::ActionRole);
    buttons->addButton(m_choose, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);

    auto* pathLine = new QHBoxLayout;
    pathLine->addWidget(m_path, 1);
    pathLine->addWidget(up);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(message, this));
    layout->addLayout(pathLine);
    layout->addWidget(m_subfolders, 1);
    layout->addWidget(m_state);
    layout->addWidget(buttons);
    resize(560, 420);

    // Each start() begins the pause anew: three keys typed less than 250 ms apart give one look,
    // 250 ms after the third.
    m_typing->setSingleShot(true);
    m_typing->setInterval(typingPauseMs);
    connect(m_typing, &QTimer::timeout, this, [this] { look(); });
    // textEdited fires for the user's typing but not for setText(), so enter() does not set off a
    // second, delayed look.
    connect(m_path, &QLineEdit::textEdited, this, &FolderChooserDialog::lookSoon);
    // QFileInfo::path() works on the text alone, so no drive is asked here: "/srv/data" gives
    // "/srv", and "/" stays "/".
    connect(up, &QPushButton::clicked, this, [this] { enter(QFileInfo(folder()).path()); });
    // At the root this builds "//srv", which cleanPath() in enter() turns into "/srv".
    connect(m_subfolders, &QListWidget::itemActivated, this,
        [this](const QListWidgetItem* item) { enter(folder() + u'/' + item->text()); });
    connect(m_newFolder, &QPushButton::clicked, this, &FolderChooserDialog::askNewFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    look();
}

QString FolderChooserDialog::folder() const
{
    return QDir::cleanPath(m_path->text());
}

// Resolves the path, lists the names in the real folder, then resolves each name to keep just the
// folders. A default Look means "not a folder"; a silent drive is named separately so that
// present() can tell the two apart.
FolderChooserDialog::Look FolderChooserDialog::lookAt(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    // An empty field ends here too. A relative path would otherwise be taken against the process's
    // working folder.
    if (!QDir::isAbsolutePath(cleaned)) return {};
    // Each step, and each link of a chain, is taken only on a drive that answered, as the mount table names
    // it: one that does not holds one thread however often it is looked at.
    vellumtide::LinkFollower links(answerSeconds);
    const vellumtide::LinkFollower::Followed folder = links.follow(cleaned);
    // Tested before `real`, so that a drive that gave no answer is not reported as "not a folder".
    if (!folder.silentDrive.isEmpty()) return { false, {}, folder.silentDrive };
    if (!folder.real || !isRealFolder(*folder.real)) return {};
    const std::optional<QList<QByteArray>> names
        = vellumtide::MountAnswers::names(QFile::encodeName(*folder.real), answerSeconds);
    // The listing is a separate question after the links were followed; without names, the
    // resolved folder's path stands in for the drive's.
    if (!names) return { false, {}, *folder.real };
    QStringList subfolders;
    for (const QByteArray& name : *names) {
        // Hidden folders are left out of the list, yet their path can still be typed.
        if (name.startsWith('.')) continue;
        const QString entry = *folder.real + u'/' + QFile::decodeName(name);
        // A link onto a drive that does not answer is left out of the list.
        const std::optional<QString> real = links.follow(entry).real;
        // The entry's own name is listed, not its target's: a link "work" to "/srv/projects" shows
        // as "work".
        if (real && isRealFolder(*real)) subfolders.append(QFile::decodeName(name));
    }
    // QString's order goes by character code, so "Zeta" comes before "alpha".
    std::sort(subfolders.begin(), subfolders.end());
    return { true, subfolders, {} };
}

// Refuses unusable names before any drive is asked, then resolves the parent and makes the folder
// there. The sentences name `in` as the caller gave it, not the resolved path.
std::optional<QString> FolderChooserDialog::makeFolder(const QString& in, const QString& name)
{
    // Trimming serves this test only; a name with spaces around it is made as given.
    if (name.trimmed().isEmpty()) return tr("Give the new folder a name.");
    // With a slash, "a/b" would point below another folder instead of naming one in `in`.
    if (name.contains(u'/')) return tr("A folder's name can't hold \"/\".");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("\"%1\" can't name a folder.").arg(name);
    vellumtide::LinkFollower links(answerSeconds);
    const vellumtide::LinkFollower::Followed folder = links.follow(QDir::cleanPath(in));
    if (!folder.silentDrive.isEmpty()) return silentDriveText(folder.silentDrive);
    if (!folder.real || !isRealFolder(*folder.real)) return tr("%1 is not a folder.").arg(in);
    // The drive answered a moment ago, yet may stop before the folder is made: the window waits no longer
    // than a look would.
    const QByteArray made = QFile::encodeName(*folder.real + u'/' + name);
    // The encoded path is copied into the closure, so the work needs nothing from this frame if
    // the wait ends first.
    const auto outcome
        = vellumtide::BoundedWork::run<int>(answerSeconds, {}, [made](const vellumtide::BoundedWork::Place&) {
              // errno belongs to the thread that failed, so it is returned as the result rather
              // than read by the waiting thread. The mode is cut by the umask: 0777 under 022
              // gives 0755.
              return ::mkdir(made.constData(), 0777) == 0 ? 0 : errno;
          });
    if (outcome.ending != vellumtide::BoundedWork::Ending::finished) return silentDriveText(*folder.real);
    switch (outcome.result) {
    case 0:
        return std::nullopt;
    // mkdir() itself finds the clash, with a file as well as a folder, so no earlier test is
    // needed that could be outdated by now.
    case EEXIST:
        return tr("%1 already holds something named \"%2\". Choose another name.").arg(in, name);
    case EACCES:
    case EPERM:
        return tr("You may not make folders in %1.").arg(in);
    case EROFS:
        return tr("%1 lies on a drive that can't be written to.").arg(in);
    case ENOSPC:
        return tr("The drive that holds %1 is full.").arg(in);
    default:
        // The arg() with several strings fills every place in one pass, so a name that contains
        // "%2" is shown as typed.
        return tr("The folder \"%1\" could not be made in %2: %3.")
            .arg(name, in, QString::fromLocal8Bit(std::strerror(outcome.result)));
    }
}

QString FolderChooserDialog::silentDriveText(const QString& drive)
{
    return tr("The drive at %1 did not answer within %2 seconds. Choose another folder, or wait until the "
              "drive is back.")
        .arg(drive)
        .arg(answerSeconds);
}

void FolderChooserDialog::askNewFolder()
{
    auto* ask = new QInputDialog(this);
    ask->setObjectName(QStringLiteral("newFolderNameDialog"));
    // Frees the dialog once it is closed; otherwise each one asked would live on as a child of
    // this window.
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(tr("New Folder"));
    ask->setLabelText(tr("Name of the new folder in %1:").arg(folder()));
    ask->setTextValue(tr("untitled folder"));
    ask->setOkButtonText(tr("Create"));
    // Emitted only when the name is accepted, so cancelling leaves the folder shown and its
    // buttons as they were.
    connect(ask, &QInputDialog::textValueSelected, this, &FolderChooserDialog::makeNewFolder);
    ask->open();
}

void FolderChooserDialog::makeNewFolder(const QString& name)
{
    // Read once now, because the field may be edited while the worker runs.
    const QString in = folder();
    // Shares the counter with the looks: a look still under way is dropped, and typing during the
    // making drops this answer, so the user is not pulled away from the new path.
    const int run = ++m_looks;
    // Focus leaves the button about to be disabled before Qt hands it on to Cancel: Enter is to choose the
    // folder made, the dialog's default, once it is found.
    m_path->setFocus();
    m_choose->setEnabled(false);
    m_newFolder->setEnabled(false);
    m_state->setText(tr("Making %1 in %2…").arg(name, in));
    applyOnNextTurn(QtConcurrent::run(&FolderChooserDialog::makeFolder, in, name), this,
        [this, run, in, name](const std::optional<QString>& refusal) {
            if (run != m_looks) return;
            if (!refusal) return enter(in + u'/' + name);
            // The folder shown stays: it may be chosen, or a folder made in it again.
            look(*refusal);
        });
}

// Invalidates the answer under way at once, at the first key, rather than when the pause ends.
void FolderChooserDialog::lookSoon()
{
    // What was shown is for the path before.
    ++m_looks;
    m_choose->setEnabled(false);
    m_newFolder->setEnabled(false);
    m_typing->start();
}

void FolderChooserDialog::look(const QString& note)
{
    const int run = ++m_looks;
    m_choose->setEnabled(false);
    m_newFolder->setEnabled(false);
    m_state->setText(tr("Looking at %1…").arg(folder()));
    // lookAt() is static and gets its own copy of the path, so the worker touches no widget.
    applyOnNextTurn(QtConcurrent::run(&FolderChooserDialog::lookAt, folder()), this,
        [this, run, note](const Look& found) {
            if (run == m_looks) present(found, note);
        });
}

// folder() still names the path that was looked at, since an edit or enter() in between would have
// raised m_looks and dropped this answer. The note is shown only for a folder; otherwise the
// reason takes its place.
void FolderChooserDialog::present(const Look& found, const QString& note)
{
    m_subfolders->clear();
    m_subfolders->addItems(found.subfolders);
    m_choose->setEnabled(found.isFolder);
    m_newFolder->setEnabled(found.isFolder);
    if (!found.silentDrive.isEmpty())
        m_state->setText(silentDriveText(found.silentDrive));
    else
        m_state->setText(found.isFolder ? note : tr("%1 is not a folder.").arg(folder()));
}

void FolderChooserDialog::enter(const QString& path)
{
    // A pause still running from earlier typing would start a second look at the path set here.
    m_typing->stop();
    m_path->setText(QDir::cleanPath(path));
    look();
}

} // namespace mossgate
