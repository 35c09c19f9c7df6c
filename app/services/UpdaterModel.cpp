#include "services/UpdaterModel.h"

#include "platform/CommandLine.h"
#include "platform/UnavailableUpdater.h"
#include "platform/Updater.h"

#include <QCoreApplication>
#include <QUrl>

namespace mossgate {

// The updater's delegate: points the updater at the feed the command line names.
class FeedOverride final : public UpdaterDelegate {
public:
    explicit FeedOverride(std::optional<QString> feed)
        : m_feed(std::move(feed))
    {
    }
    std::optional<QString> feedURLString() const override { return m_feed; }

private:
    std::optional<QString> m_feed;
};

namespace {

// Read once per process: the command line does not change.
const QStringList& processArguments()
{
    static const QStringList arguments = QCoreApplication::arguments();
    return arguments;
}

} // namespace

UpdaterModel::UpdaterModel(QObject* parent)
    : UpdaterModel(std::make_unique<UnavailableUpdater>(), processArguments(), parent)
{
}

UpdaterModel::UpdaterModel(std::unique_ptr<Updater> updater, const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , m_feed(std::make_unique<FeedOverride>(feedOverride(arguments)))
    , m_updater(std::move(updater))
{
    m_updater->start(m_feed.get());
    m_automaticallyChecks = m_updater->automaticallyChecksForUpdates();
    // The updater may report from any thread; its news reaches this model only through the event
    // loop, and not at all once the model is gone.
    connect(m_updater.get(), &Updater::canCheckForUpdatesChanged, this, &UpdaterModel::setCanCheckForUpdates,
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        this, [this, canCheck = m_updater->canCheckForUpdates()] { setCanCheckForUpdates(canCheck); },
        Qt::QueuedConnection);
}

UpdaterModel::~UpdaterModel() = default;

bool UpdaterModel::isAvailable() const
{
    return m_updater->isAvailable();
}

void UpdaterModel::setAutomaticallyChecks(bool automatically)
{
    if (m_automaticallyChecks != automatically) {
        m_automaticallyChecks = automatically;
        Q_EMIT automaticallyChecksChanged(automatically);
    }
    m_updater->setAutomaticallyChecksForUpdates(m_automaticallyChecks);
}

void UpdaterModel::checkForUpdates()
{
    if (m_canCheckForUpdates) m_updater->checkForUpdates();
}

std::optional<QString> UpdaterModel::feedOverride(const QStringList& arguments)
{
    const std::optional<QString> value
        = CommandLine::argumentValue(QStringLiteral("--update-feed"), arguments);
    if (!value) return std::nullopt;
    const QUrl url(*value, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
    return value;
}

void UpdaterModel::setCanCheckForUpdates(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck) return;
    m_canCheckForUpdates = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

} // namespace mossgate
