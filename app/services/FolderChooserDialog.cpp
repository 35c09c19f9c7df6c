#include "services/FolderChooserDialog.h"

#include "widgets/NextTurn.h"

#include "base/BoundedWork.h"
#include "base/MountAnswers.h"
#include "base/MountTable.h"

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

namespace mossgate {

namespace {

// Long enough that a look does not start at each key typed.
constexpr int typingPauseMs = 250;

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
    // The drive the path lies on, as the mount table tells it, is asked first: one that does not answer
    // holds one thread however often it is looked at.
    const std::optional<vellumtide::MountTable::Mount> mount
        = vellumtide::MountTable::current().holding(QFile::encodeName(cleaned));
    const QString drive = mount ? QFile::decodeName(mount->point) : cleaned;
    if (mount && !vellumtide::MountAnswers::names(mount->point, answerSeconds)) return { false, {}, drive };
    // A link on the way may still lead onto one.
    const vellumtide::BoundedWork::Outcome<Look> outcome = vellumtide::BoundedWork::run<Look>(
        answerSeconds, {}, [cleaned](const vellumtide::BoundedWork::Place&) {
            const QDir folder(cleaned);
            if (!QFileInfo(cleaned).isDir()) return Look {};
            return Look { true, folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), {} };
        });
    if (outcome.ending != vellumtide::BoundedWork::Ending::finished) return { false, {}, drive };
    return outcome.result;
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
