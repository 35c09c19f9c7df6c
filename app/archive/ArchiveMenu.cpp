#include "archive/ArchiveMenu.h"

#include "archive/DestinationsStore.h"
#include "cleanup/ScanSession.h"
#include "widgets/AlertWidth.h"
#include "widgets/MenuButton.h"
#include "widgets/NextTurn.h"
#include "widgets/WholeOnScreen.h"

#include "archive/DefaultArchiveFolder.h"
#include "base/MountAnswers.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QtConcurrent>

namespace mossgate {

using vellumtide::Project;
using vellumtide::SavedDestination;
using vellumtide::ExternalVolumes::Volume;

namespace {

// Seconds a volume may take to list its top folder before the menu names it as not answering.
constexpr double volumeAnswerSeconds = 2;

// A volume as an entry offers it: with the folder on it that receives archives, once it answered.
struct VolumeTarget {
    Volume volume;
    QString archiveFolder; // empty where the volume did not answer
};

// Each volume's top folder is listed through `MountAnswers`, all at once within one bound: a stopped
// drive holds one thread of its own, never the menu, and is named while the others are offered.
QList<VolumeTarget> readTargets(const std::function<QList<Volume>()>& volumes)
{
    QList<VolumeTarget> targets;
    if (!volumes) return targets;
    const QList<Volume> found = volumes();
    QList<QByteArray> asked;
    for (const Volume& volume : found)
        if (volume.answers) asked.append(QFile::encodeName(volume.url));
    const QList<std::optional<QList<QByteArray>>> answers
        = vellumtide::MountAnswers::namesInEach(asked, volumeAnswerSeconds);
    qsizetype answer = 0;
    for (Volume volume : found) {
        const std::optional<QList<QByteArray>> names = volume.answers ? answers[answer++] : std::nullopt;
        volume.answers = names.has_value();
        targets.append({ volume, names ? vellumtide::defaultArchiveFolder(volume.url, *names) : QString() });
    }
    return targets;
}

// gvfs writes a share's name in its own case, so a mounted share is matched without regard to case.
bool isMounted(const QString& shareName, const QList<VolumeTarget>& targets)
{
    return std::any_of(targets.cbegin(), targets.cend(), [&shareName](const VolumeTarget& target) {
        return target.volume.name.compare(shareName, Qt::CaseInsensitive) == 0;
    });
}

// Keeps one menu's entries: reads the volumes off the main thread each time the menu is about to
// show, one read at a time, and lists the targets once they are known.
class TargetsFiller : public QObject {
public:
    TargetsFiller(QMenu* menu, ScanSession& session, DestinationsStore& destinations, Project project,
        ArchivePlatform platform)
        : QObject(menu)
        , m_menu(menu)
        , m_session(&session)
        , m_destinations(&destinations)
        , m_project(std::move(project))
        , m_platform(std::move(platform))
    {
        connect(menu, &QMenu::aboutToShow, this, &TargetsFiller::rebuild);
        // A name cut to fit is read whole where the pointer rests.
        menu->setToolTipsVisible(true);
    }

private:
    void rebuild()
    {
        m_menu->clear();
        m_menu->addAction(ArchiveMenu::tr("Looking for drives…"))->setEnabled(false);
        if (m_reading) {
            m_readAgain = true;
            return;
        }
        m_reading = true;
        QFuture<QList<VolumeTarget>> read = QtConcurrent::run(readTargets, m_platform.volumes);
        applyOnNextTurn(read, this, [this](const QList<VolumeTarget>& targets) {
            m_reading = false;
            if (std::exchange(m_readAgain, false))
                rebuild();
            else
                show(targets);
        });
    }

    void show(const QList<VolumeTarget>& targets)
    {
        m_menu->clear();
        if (!m_session || !m_destinations) return;
        for (const VolumeTarget& target : targets) {
            if (!target.volume.answers) {
                QAction* silent
                    = m_menu->addAction(ArchiveMenu::tr("%1 is not answering").arg(target.volume.name));
                silent->setObjectName(QStringLiteral("silentVolume"));
                silent->setEnabled(false);
                fitToWidth(silent);
                continue;
            }
            const QString label = target.volume.isNetwork
                ? ArchiveMenu::tr("%1 (network)").arg(target.volume.name)
                : target.volume.name;
            entry(label, QStringLiteral("archiveToVolume"),
                [folder = target.archiveFolder](ScanSession& session, const Project& project) {
                    session.archiveToFolder(project, folder);
                });
        }
        QList<SavedDestination> shares;
        QList<SavedDestination> servers;
        for (const SavedDestination& destination : m_destinations->destinations()) {
            const std::optional<QString> shareName = destination.shareName();
            if (destination.kind == SavedDestination::Kind::ssh)
                servers.append(destination);
            else if (shareName && !isMounted(*shareName, targets))
                shares.append(destination);
        }
        if (!shares.isEmpty() || !servers.isEmpty()) m_menu->addSeparator();
        for (const SavedDestination& share : shares)
            entry(ArchiveMenu::tr("%1 (connect)").arg(share.name.isEmpty() ? *share.shareName() : share.name),
                QStringLiteral("archiveToShare"),
                [share](ScanSession& session, const Project& project) { session.archive(project, share); });
        for (const SavedDestination& server : servers)
            entry(ArchiveMenu::tr("%1 (SSH)").arg(server.name.isEmpty() ? server.host : server.name),
                QStringLiteral("archiveToServer"), [server](ScanSession& session, const Project& project) {
                    session.archiveToServer(project, server);
                });
        m_menu->addSeparator();
        entry(ArchiveMenu::tr("Choose Folder…"), QStringLiteral("chooseArchiveFolder"),
            [choose = m_platform.chooseFolder](ScanSession& session, const Project& project) {
                if (!choose) return;
                const std::optional<QString> folder = choose(QApplication::activeWindow(),
                    ArchiveMenu::tr("Choose where to archive %1").arg(project.name),
                    ArchiveMenu::tr("Archive Here"));
                if (folder) session.archiveToFolder(project, *folder);
            });
        keepOnScreen();
    }

    // An entry no wider than an alert: a long volume or share name is cut in its middle, and whole in its
    // tooltip.
    void fitToWidth(QAction* item) const
    {
        const QString whole = item->text();
        const QString cut
            = m_menu->fontMetrics().elidedText(whole, Qt::ElideMiddle, AlertWidth::comfortableWidth);
        if (cut == whole) return;
        item->setText(cut);
        item->setToolTip(whole);
    }

    // An open menu filled after it was placed grows to the right of where it opened: it is placed again,
    // whole on its screen, as the platform places a menu when it opens.
    void keepOnScreen() const
    {
        if (!m_menu->isVisible() || !m_menu->screen()) return;
        m_menu->setGeometry(WholeOnScreen::fitted(
            QRect(m_menu->pos(), m_menu->sizeHint()), m_menu->screen()->availableGeometry()));
    }

    // An entry whose action runs once the menu has closed, for the session of the menu, if it still is.
    void entry(
        const QString& label, const QString& name, std::function<void(ScanSession&, const Project&)> action)
    {
        QAction* item = m_menu->addAction(label);
        item->setObjectName(name);
        fitToWidth(item);
        connect(item, &QAction::triggered, this, [session = m_session, project = m_project, action] {
            if (!session) return;
            QMetaObject::invokeMethod(
                session, [session, project, action] { action(*session, project); }, Qt::QueuedConnection);
        });
    }

    QMenu* m_menu;
    QPointer<ScanSession> m_session;
    QPointer<DestinationsStore> m_destinations;
    const Project m_project;
    const ArchivePlatform m_platform;
    bool m_reading = false;
    bool m_readAgain = false;
};

std::optional<Project> selectedProject(const ScanSession& session)
{
    const std::optional<QUuid> id = session.selectedProjectID();
    return id ? session.project(*id) : std::nullopt;
}

} // namespace

ArchiveMenu::ArchiveMenu(ScanSession& session, DestinationsStore& destinations, const Project& project,
    bool asContextSubmenu, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_destinations(destinations)
    , m_project(project)
    , m_button(makeMenuButton(
          asContextSubmenu ? tr("Archive to") : tr("Archive"), QStringLiteral("archivebox"), this))
{
    setObjectName(QStringLiteral("ArchiveMenu"));
    m_button->setObjectName(QStringLiteral("archiveMenuButton"));
    m_button->menu()->setObjectName(QStringLiteral("archiveMenuEntries"));
    setPlatform(ArchivePlatform::standard());
}

void ArchiveMenu::setPlatform(ArchivePlatform platform)
{
    delete m_filler;
    m_filler = fill(m_button->menu(), m_session, m_destinations, m_project, platform);
}

QObject* ArchiveMenu::fill(QMenu* menu, ScanSession& session, DestinationsStore& destinations,
    const Project& project, const ArchivePlatform& platform)
{
    return new TargetsFiller(menu, session, destinations, project, platform);
}

void ArchiveMenu::addArchiveTo(
    QMenu* menu, ScanSession& session, DestinationsStore& destinations, const ArchivePlatform& platform)
{
    const std::optional<Project> project = selectedProject(session);
    if (!project || project->parentProjectID || session.archiveProgress()) {
        QAction* entry = menu->addAction(tr("Archive To"));
        entry->setObjectName(QStringLiteral("archiveTo"));
        entry->setEnabled(false);
        return;
    }
    auto* submenu = new QMenu(tr("Archive To"), menu);
    submenu->setObjectName(QStringLiteral("archiveToMenu"));
    fill(submenu, session, destinations, *project, platform);
    menu->addMenu(submenu)->setObjectName(QStringLiteral("archiveTo"));
}

} // namespace mossgate
