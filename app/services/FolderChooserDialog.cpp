#include "services/FolderChooserDialog.h"

#include "widgets/NextTurn.h"

#include "base/LinkFollower.h"
#include "base/MountAnswers.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>

#include <sys/stat.h>

namespace mossgate {

namespace {

// Long enough that a look does not start at each key typed.
constexpr int typingPauseMs = 250;

// Whether `real` (every link followed, on a drive that answered) is a folder.
bool isRealFolder(const QString& real)
{
    struct stat info { };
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
    auto* buttons = new QDialogButtonBox(this);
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

    m_typing->setSingleShot(true);
    m_typing->setInterval(typingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &FolderChooserDialog::look);
    connect(m_path, &QLineEdit::textEdited, this, &FolderChooserDialog::lookSoon);
    connect(up, &QPushButton::clicked, this, [this] { enter(QFileInfo(folder()).path()); });
    connect(m_subfolders, &QListWidget::itemActivated, this,
        [this](const QListWidgetItem* item) { enter(folder() + u'/' + item->text()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    look();
}

QString FolderChooserDialog::folder() const
{
    return QDir::cleanPath(m_path->text());
}

FolderChooserDialog::Look FolderChooserDialog::lookAt(const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(cleaned)) return {};
    // Each step, and each link of a chain, is taken only on a drive that answered, as the mount table names
    // it: one that does not holds one thread however often it is looked at.
    vellumtide::LinkFollower links(answerSeconds);
    const vellumtide::LinkFollower::Followed folder = links.follow(cleaned);
    if (!folder.silentDrive.isEmpty()) return { false, {}, folder.silentDrive };
    if (!folder.real || !isRealFolder(*folder.real)) return {};
    const std::optional<QList<QByteArray>> names
        = vellumtide::MountAnswers::names(QFile::encodeName(*folder.real), answerSeconds);
    if (!names) return { false, {}, *folder.real };
    QStringList subfolders;
    for (const QByteArray& name : *names) {
        if (name.startsWith('.')) continue;
        const QString entry = *folder.real + u'/' + QFile::decodeName(name);
        // A link onto a drive that does not answer is left out of the list.
        const std::optional<QString> real = links.follow(entry).real;
        if (real && isRealFolder(*real)) subfolders.append(QFile::decodeName(name));
    }
    std::sort(subfolders.begin(), subfolders.end());
    return { true, subfolders, {} };
}

void FolderChooserDialog::lookSoon()
{
    // What was shown is for the path before.
    ++m_looks;
    m_choose->setEnabled(false);
    m_typing->start();
}

void FolderChooserDialog::look()
{
    const int run = ++m_looks;
    m_choose->setEnabled(false);
    m_state->setText(tr("Looking at %1…").arg(folder()));
    applyOnNextTurn(
        QtConcurrent::run(&FolderChooserDialog::lookAt, folder()), this, [this, run](const Look& found) {
            if (run == m_looks) present(found);
        });
}

void FolderChooserDialog::present(const Look& found)
{
    m_subfolders->clear();
    m_subfolders->addItems(found.subfolders);
    m_choose->setEnabled(found.isFolder);
    if (!found.silentDrive.isEmpty())
        m_state->setText(tr("The drive at %1 did not answer within %2 seconds. Choose another folder, or "
                            "wait until the drive is back.")
                             .arg(found.silentDrive)
                             .arg(answerSeconds));
    else
        m_state->setText(found.isFolder ? QString() : tr("%1 is not a folder.").arg(folder()));
}

void FolderChooserDialog::enter(const QString& path)
{
    m_typing->stop();
    m_path->setText(QDir::cleanPath(path));
    look();
}

} // namespace mossgate
