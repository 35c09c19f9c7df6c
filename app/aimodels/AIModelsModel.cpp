/*
 * Reads the model stores and the Ollama server on worker threads, holds the result on the main
 * thread and carries out removals. A load copies what it needs into a worker, which returns a
 * Listing; store then swaps it in and signals once. A removal works the same way with a Removal,
 * whose refusals are kept by model id, and is followed by a load, so the list comes from the disk
 * and not from a guess at what went. Workers get copies and return values, so no lock guards the
 * members. Removal and start are chains of futures, each held to one run at a time by a flag.
 */
#include "aimodels/AIModelsModel.h"

#include "platform/WorkspaceOpener.h"
#include "services/ToastCenter.h"
#include "widgets/AsyncSteps.h"
#include "widgets/NextTurn.h"

#include "aimodels/AIModelCatalog.h"
#include "base/ByteCountFormatter.h"
#include "base/Error.h"
#include "base/PlatformWords.h"
#include "base/Plural.h"
#include "trash/TrashService.h"

#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent>

#include <future>

namespace mossgate {

using vellumtide::AIModel;
using vellumtide::AIModelSource;
namespace Catalog = vellumtide::AIModelCatalog;

namespace {

// The field is passed as a member pointer, so one loop adds up either sizeBytes or freesBytes. An
// empty list gives 0.
qint64 sum(const QList<AIModel>& models, qint64 AIModel::*field)
{
    qint64 total = 0;
    for (const AIModel& model : models)
        total += model.*field;
    return total;
}

} // namespace

// One read of the stores and of the Ollama server.
struct AIModelsModel::Listing {
    QList<AIModel> models;
    QStringList refusedStores;
    QList<vellumtide::HomeMap::Place> places;
    // The holders named by removals' answers that no longer run.
    QList<vellumtide::RunningProcess> endedHolders;
    // Measured over the whole Ollama folder, not added up from the models, whose sizes overlap
    // where they share data.
    qint64 ollamaBytes = 0;
    bool isOllamaRunning = false;
    bool hasOllama = false;
    bool wasStopped = false;
};

// What a removal did, model by model.
struct AIModelsModel::Removal {
    // Trash and Ollama are counted apart because announce words them differently: trashed bytes
    // come back when the Trash is emptied, Ollama's at once.
    qsizetype trashed = 0;
    qint64 trashedBytes = 0;
    qsizetype removedByOllama = 0;
    qint64 ollamaBytes = 0;
    // Shown to the user line by line. A model whose files fail one by one has several lines here
    // but a single joined entry in kept.
    QStringList failures;
    // Why each model that stayed did, by its id, read right after it was asked.
    QHash<QString, DoorAnswer> kept;

    // Removes one model, or says why not, on a worker.
    void remove(const AIModel& model, const AIModelsModelOptions& options,
        const Catalog::Environment& environment, std::stop_token stop)
    {
        // A folder that goes to the Trash is asked about at the Trash's door, with all it holds; Ollama's own
        // removal passes no door.
        if (model.source == AIModelSource::ollama) {
            if (isUnheld(model, options, stop)) removeWithOllama(model, options, stop);
        } else {
            moveToTrash(model, options, environment);
        }
    }

    bool isUnheld(const AIModel& model, const AIModelsModelOptions& options, std::stop_token stop)
    {
        const vellumtide::OpenFileHolders::Answer holders = Catalog::inUse(model, options.holders, stop);
        // Doubt is tested before the list of applications: an answer that could not be had keeps
        // the model, just as a known holder does. An empty list means "not in use" only once doubt
        // is ruled out.
        if (holders.doubt) {
            fail(model, QStringLiteral("cannot verify whether an app has it open: ") + *holders.doubt + u'.');
            return false;
        }
        if (!holders.applications.isEmpty()) {
            fail(model,
                holders.applications.join(QStringLiteral(", "))
                    + QStringLiteral(" has it open. Quit or unload it first."));
            return false;
        }
        return true;
    }

    void removeWithOllama(const AIModel& model, const AIModelsModelOptions& options, std::stop_token stop)
    {
        // ollamaRemove reports failure by throwing, so the two counts after it are reached only on
        // success. Catching here turns the error into this model's reason and lets the loop in
        // removeSelected go on to the next model.
        try {
            Catalog::ollamaRemove(model.name, options.ollama, stop);
            ++removedByOllama;
            // Adds freesBytes, not sizeBytes: a model of 4 GB that shares 3 GB with another frees
            // 1 GB, and the toast must not claim 4.
            ollamaBytes += model.freesBytes;
        } catch (const vellumtide::Error& error) {
            fail(model, error.message());
        }
    }

    void moveToTrash(
        const AIModel& model, const AIModelsModelOptions& options, const Catalog::Environment& environment)
    {
        // Only the folder these checks pass may go, whatever takes its place before the move.
        const vellumtide::TrashService::Item item = vellumtide::TrashService::itemAt(model.url);
        // remove sends Ollama models elsewhere, so a source other than LM Studio means Hugging
        // Face here. The root is worked out again for this removal; it is what the checks below
        // and the Trash call measure the model's place against.
        const std::optional<QString> root = model.source == AIModelSource::lmStudio
            ? Catalog::lmStudioModelsFolder(options.home)
            : Catalog::huggingFaceHubFolder(options.home, environment);
        if (!root) {
            fail(model, QStringLiteral("its folder could not be found."));
            return;
        }
        // The refusal is about the store as a whole, so it is added as it stands, without the
        // model's name and without an entry in kept.
        if (const std::optional<QString> refusal = Catalog::storeRefusal(model.source, *root, options.home)) {
            failures.append(*refusal);
            return;
        }
        // The listing may be old: only a real folder still at its place in the store goes.
        if (!Catalog::isInPlace(model, *root)) {
            fail(model, QStringLiteral("it is no longer a model folder inside its models folder."));
            return;
        }
        // The folder is looked at again as the listing looked at it: what the user put in it since, at any
        // depth (a repository, notes), would go with it unseen.
        const Catalog::ModelFolderParts parts = Catalog::modelParts(model);
        // An entry of the user's that is gone counts as a change just like a new one. The
        // comparison is with the listing the user chose from, so a difference needs a reload
        // before the model can go.
        if (parts.kept != model.keptFiles) {
            fail(model, changedSinceListing(model, parts));
            return;
        }
        // The Trash does its own check for programs using the items; it gets the same time limit
        // as the check made for Ollama models.
        vellumtide::TrashService::Steps door;
        door.usersTimeout = options.holders.timeout;
        // Moving the folder would take the user's files along, so a folder that holds any is left
        // standing and the model's files are moved out of it.
        if (!model.keptFiles.isEmpty()) {
            moveOwnFilesToTrash(model, parts, *root, door);
            return;
        }
        const vellumtide::TrashOutcome outcome = vellumtide::TrashService::trash({ item }, *root, {}, door);
        if (!outcome.trashed.isEmpty()) {
            ++trashed;
            trashedBytes += model.freesBytes;
            return;
        }
        // first() needs a list that isn't empty, so an outcome with neither a trashed item nor a
        // failure gets general words.
        fail(model,
            outcome.failures.isEmpty() ? QStringLiteral("could not be moved to the Trash")
                                       : outcome.failures.first().message);
    }

    // Why a model whose folder no longer holds what the listing saw of the user's stays: the entries of the
    // user's it holds now, by name.
    static QString changedSinceListing(const AIModel& model, const Catalog::ModelFolderParts& parts)
    {
        // Collects what is new since the listing, by file name without the path. With notes.txt
        // listed and notes.txt and repo found now, the message names repo and says "is"; with two
        // new entries it says "are".
        QStringList added;
        for (const QString& entry : parts.kept)
            if (!model.keptFiles.contains(entry)) added.append(QFileInfo(entry).fileName());
        // Reached when entries went away and none came, so there is no name to give.
        if (added.isEmpty())
            return QStringLiteral("its folder changed since it was listed. Reload to remove it.");
        return QStringLiteral(
            "Not moved: its folder changed since it was listed: %1 in it %2 not the model's. "
            "Reload to remove it.")
            .arg(added.join(QStringLiteral(", ")), QLatin1String(added.size() == 1 ? "is" : "are"));
    }

    // The model's own files, each on its own, where the user's files share its folder and stay there.
    void moveOwnFilesToTrash(const AIModel& model, const Catalog::ModelFolderParts& parts,
        const QString& root, const vellumtide::TrashService::Steps& door)
    {
        // Built from the parts just read from the disk, not from the listing, so the files asked
        // for are those found now.
        QList<vellumtide::TrashService::Item> items;
        for (const QString& entry : parts.own)
            items.append(vellumtide::TrashService::itemAt(entry));
        const vellumtide::TrashOutcome outcome = vellumtide::TrashService::trash(items, root, {}, door);
        for (const vellumtide::TrashFailure& failure : outcome.failures)
            fail(model, failure.message);
        // The model counts as trashed only if no file failed. After a partial move its bytes are
        // left out of the toast, and the failures say what stayed.
        if (outcome.failures.isEmpty()) {
            ++trashed;
            trashedBytes += model.freesBytes;
        }
    }

    // Records a reason twice: as a line for the alert and, by model id, for keptBecause. It may
    // run several times for one model: reasons "x" and "y" make two lines in failures but the
    // single text "x; y" in kept, with the holders of both.
    void fail(const AIModel& model, const QString& why)
    {
        failures.append(model.name + QStringLiteral(": ") + why);
        const DoorAnswer said = DoorAnswer::of(why);
        // operator[] makes an empty answer the first time, which is why the words are tested for
        // being empty before a separator is put in.
        DoorAnswer& answer = kept[model.id];
        answer.words = answer.words.isEmpty() ? why : answer.words + QStringLiteral("; ") + why;
        answer.holders += said.holders;
    }
};

// The toast center is kept as a plain pointer and not owned, so it must live for as long as a
// removal can end and post to it.
AIModelsModel::AIModelsModel(
    ToastCenter* toasts, const QStringList& arguments, AIModelsModelOptions options, QObject* parent)
    : FeatureLoader(parent)
    , m_toasts(toasts)
    , m_isDryRun(arguments.contains(QStringLiteral("--ai-models-dry-run")))
    , m_options(std::move(options))
{
    // Room for a load, a removal and a check of the Ollama server at once.
    m_workers.setMaxThreadCount(3);
}

AIModelsModel::~AIModelsModel()
{
    // The stop is asked for before the wait, so that work which heeds the token ends early; the
    // other way round the wait would last as long as the longest job.
    m_stop.request_stop();
    m_workers.waitForDone();
}

// Signals only on a real change, so setting the same value again redraws nothing. T is also
// deduced from the field, which lets callers pass {} to reset it.
template <typename T> void AIModelsModel::assign(T& field, T value)
{
    if (field == value) return;
    field = std::move(value);
    Q_EMIT changed();
}

QList<AIModel> AIModelsModel::models(AIModelSource source) const
{
    QList<AIModel> list;
    for (const AIModel& model : m_models)
        if (model.source == source) list.append(model);
    return list;
}

qint64 AIModelsModel::sizeBytes(AIModelSource source) const
{
    // Two models of 4 GB that share 3 GB take 5 GB on disk, where adding their sizes would say 8.
    if (source == AIModelSource::ollama) return m_ollamaBytes;
    return sum(models(source), &AIModel::sizeBytes);
}

qint64 AIModelsModel::removableBytes(AIModelSource source) const
{
    if (source == AIModelSource::ollama && !m_isOllamaRunning) return 0;
    qint64 kept = 0;
    for (const AIModel& model : models(source))
        if (m_keptByModel.contains(model.id))
            kept += source == AIModelSource::ollama ? model.freesBytes : model.sizeBytes;
    // The total and the models' own figures are measured separately and need not agree to the
    // byte, so the difference is held at 0 or above.
    return std::max<qint64>(0, sizeBytes(source) - kept);
}

std::optional<QString> AIModelsModel::keptBecause(const AIModel& model) const
{
    const auto answer = m_keptByModel.constFind(model.id);
    if (answer == m_keptByModel.cend()) return std::nullopt;
    return answer->words;
}

qsizetype AIModelsModel::keptCount(AIModelSource source) const
{
    // Kept in a variable because models returns a new list on each call, and both iterators must
    // come from the same one.
    const QList<AIModel> listed = models(source);
    return std::count_if(listed.cbegin(), listed.cend(),
        [this](const AIModel& model) { return m_keptByModel.contains(model.id); });
}

vellumtide::DevToolUsage AIModelsModel::usage() const
{
    vellumtide::DevToolUsage usage { vellumtide::DevToolArea::aiModels, {} };
    // While its server is silent Ollama is left out altogether; its figure would be 0 in any case.
    for (const AIModelSource source : vellumtide::allAIModelSources())
        if (!models(source).isEmpty() && (source != AIModelSource::ollama || m_isOllamaRunning))
            usage.components.append({ vellumtide::displayName(source), {}, removableBytes(source) });
    return usage;
}

void AIModelsModel::clearFailures()
{
    assign(m_failures, {});
}

void AIModelsModel::clearStartFailure()
{
    assign(m_startFailure, {});
}

// Walks the listing and not the set of ids, so the result is in listing order and an id without a
// listed model is passed over.
QList<AIModel> AIModelsModel::selectedModels() const
{
    QList<AIModel> list;
    for (const AIModel& model : m_models)
        if (m_selectedIDs.contains(model.id)) list.append(model);
    return list;
}

qint64 AIModelsModel::selectedFreesBytes() const
{
    return sum(selectedModels(), &AIModel::freesBytes);
}

bool AIModelsModel::selectionSharesOllamaData() const
{
    const QList<AIModel> selected = selectedModels();
    return std::any_of(selected.cbegin(), selected.cend(), [](const AIModel& model) {
        // Freeing less than its size means that other models use part of the data: with 4 GB of
        // size and 1 GB freed, 3 GB stay.
        return model.source == AIModelSource::ollama && model.freesBytes < model.sizeBytes;
    });
}

QString AIModelsModel::subtitle() const
{
    // Before the first load the list is empty too, so this test must come first or the page would
    // claim there are no models.
    if (!hasLoaded()) return QStringLiteral("LM Studio, Ollama, Hugging Face");
    if (m_models.isEmpty()) return QStringLiteral("No local models");
    return vellumtide::Plural::counted(m_models.size(), "model", "models");
}

bool AIModelsModel::canSelect(const AIModel& model) const
{
    // Holds the selection still during a removal, up to and including the reload that ends it.
    if (m_isRemoving) return false;
    return model.source != AIModelSource::ollama || m_isOllamaRunning;
}

QString AIModelsModel::whyNotSelectable(const AIModel& model) const
{
    // A running removal gives no reason here, though canSelect is false then.
    if (model.source != AIModelSource::ollama || m_isOllamaRunning) return {};
    if (!m_hasOllama)
        return QStringLiteral("Only Ollama can remove it, and Ollama was not found on ")
            + vellumtide::PlatformWords::thisComputer() + u'.';
    return QStringLiteral("Only Ollama can remove it, and Ollama is not running. Start it first.");
}

void AIModelsModel::toggle(const AIModel& model)
{
    // remove tells whether the id was there, so an id that was not is inserted. canSelect is not
    // asked, so callers must do that; store later drops ids that can't be selected.
    if (!m_selectedIDs.remove(model.id)) m_selectedIDs.insert(model.id);
    Q_EMIT changed();
}

void AIModelsModel::reveal(const AIModel& model) const
{
    if (m_options.opener) m_options.opener->reveal(model.url);
}

QFuture<void> AIModelsModel::loadPass()
{
    // Gathered here because the worker may not touch m_keptByModel. It checks these copies and
    // returns the ones that ended.
    QList<vellumtide::RunningProcess> holders;
    for (const DoorAnswer& answer : std::as_const(m_keptByModel))
        holders += answer.holders;
    // The captures are evaluated on the calling thread, the environment included, so the worker
    // has no need of this object. options.environment must be set: calling an empty std::function
    // throws.
    const auto listing = QtConcurrent::run(&m_workers,
        [options = m_options, environment = m_options.environment(), stop = m_stop.get_token(), holders] {
            // The server is asked while the disk is read, so a slow answer adds only the time it
            // outlasts the reading. The references to the captures hold because get below, or the
            // future's destructor if something throws first, waits for the thread.
            auto running
                = std::async(std::launch::async, [&] { return Catalog::ollamaList(options.ollama, stop); });
            Listing listing;
            listing.models = Catalog::models(options.home, environment, stop);
            listing.refusedStores = Catalog::refusedStores(options.home, environment);
            listing.places = Catalog::places(options.home, environment);
            // Without a models folder the total stays 0.
            if (const std::optional<QString> ollama = Catalog::ollamaModelsFolder(options.home, environment))
                listing.ollamaBytes = Catalog::ollamaDistinctBytes(*ollama);
            listing.isOllamaRunning = running.get();
            listing.hasOllama = Catalog::ollamaBinary(options.ollama).has_value();
            for (const vellumtide::RunningProcess& holder : holders)
                if (!holder.isRunning()) listing.endedHolders.append(holder);
            // Sizes measured while stopping read 0; such a pass is not kept.
            listing.wasStopped = stop.stop_requested();
            return listing;
        });
    return applyOnNextTurn(listing, this, [this](const Listing& listed) {
        if (!listed.wasStopped) store(listed);
    });
}

// The order matters: the new models and the server's state must be in place before the answers and
// the selection are sifted, since both steps read them. The signal comes last and once, so
// listeners see one complete listing.
void AIModelsModel::store(const Listing& listing)
{
    m_places.set(listing.places);
    m_models = listing.models;
    m_refusedStores = listing.refusedStores;
    m_ollamaBytes = listing.ollamaBytes;
    m_isOllamaRunning = listing.isOllamaRunning;
    m_hasOllama = listing.hasOllama;
    // An answer holds while its model is listed, and while a program it named still runs.
    m_keptByModel.removeIf([this, &listing](QHash<QString, DoorAnswer>::iterator answer) {
        const bool listed = std::any_of(m_models.cbegin(), m_models.cend(),
            [&answer](const AIModel& model) { return model.id == answer.key(); });
        const QList<vellumtide::RunningProcess>& holders = answer.value().holders;
        // all_of is true for an empty list, so an answer that names no program has to be ruled out
        // first or it would be dropped at the next load. Of two named programs, one still running
        // is enough to keep the answer.
        const bool ended = answer.value().namesHolders()
            && std::all_of(
                holders.cbegin(), holders.cend(), [&listing](const vellumtide::RunningProcess& holder) {
                    return listing.endedHolders.contains(holder);
                });
        return !listed || ended;
    });
    // Drops ids that went from the listing and Ollama models whose server stopped answering.
    // During a removal canSelect is false, so the load that follows it leaves nothing selected.
    QSet<QString> selectable;
    for (const AIModel& model : m_models)
        if (m_selectedIDs.contains(model.id) && canSelect(model)) selectable.insert(model.id);
    m_selectedIDs = selectable;
    Q_EMIT changed();
}

std::optional<QString> AIModelsModel::launchOllama()
{
    // A server starter, where set, takes the place of the app, which is then not looked for. An
    // unset findOllamaApp counts as an app not found.
    if (m_options.startServer) return m_options.startServer();
    const std::optional<QString> app = m_options.findOllamaApp ? m_options.findOllamaApp() : std::nullopt;
    if (!app)
        return QStringLiteral(
            "The Ollama app was not found. Start the Ollama server another way (for example "
            "`ollama serve`), then reload.");
    if (m_options.opener) m_options.opener->openApplication(*app);
    // No failure means the opening was asked for, not that the server answers; waitForOllama finds
    // that out.
    return std::nullopt;
}

QFuture<void> AIModelsModel::startOllama()
{
    // A second call while a start is under way gets a finished future and starts nothing.
    if (m_isStartingOllama) return AsyncSteps::done();
    if (const std::optional<QString> failure = launchOllama()) {
        assign(m_startFailure, failure);
        return AsyncSteps::done();
    }
    assign(m_isStartingOllama, true);
    // waitForOllama finishes the same way whether the server answered or the checks ran out, so
    // the load is what settles m_isOllamaRunning. The flag falls after the load, which keeps the
    // button disabled until the page shows the new state.
    return AsyncSteps::sequence(this,
        { [this] { return waitForOllama(); }, [this] { return load(); },
            [this] {
                assign(m_isStartingOllama, false);
                return AsyncSteps::done();
            } });
}

QFuture<void> AIModelsModel::waitForOllama()
{
    // Shared because the promise must outlast this call and pass through timer and worker
    // callbacks. If they are dropped before finish, as when this object is destroyed, the
    // promise's destructor cancels the future.
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    checkOllamaLater(done, m_options.ollamaChecks);
    return done->future();
}

// Asks, and on a no calls itself with one check fewer. The delay comes before the question, so
// with 15 checks 2000 ms apart the first is put after 2 seconds and the last after 30 or more, as
// each answer's own time is added. With 0 checks it finishes at once.
void AIModelsModel::checkOllamaLater(const std::shared_ptr<QPromise<void>>& done, int checksLeft)
{
    if (checksLeft <= 0) {
        done->finish();
        return;
    }
    // Tied to this object, so a timer still pending when it is destroyed does not fire into it.
    QTimer::singleShot(m_options.ollamaCheckIntervalMs, this, [this, done, checksLeft] {
        const auto check
            = QtConcurrent::run(&m_workers, [setup = m_options.ollama, stop = m_stop.get_token()] {
                  return Catalog::ollamaList(setup, stop);
              });
        applyOnNextTurn(check, this, [this, done, checksLeft](bool running) {
            if (running)
                done->finish();
            else
                checkOllamaLater(done, checksLeft - 1);
        });
    });
}

QFuture<void> AIModelsModel::removeSelected()
{
    if (selectedModels().isEmpty() || m_isRemoving) return AsyncSteps::done();
    // Taken before the selection is cleared, since selectedModels reads it.
    const QList<AIModel> targets = selectedModels();
    m_isRemoving = true;
    m_selectedIDs.clear();
    Q_EMIT changed();
    // Stops after the toast: no worker, no reload and no onRemoved, as the disk is unchanged. The
    // selection is cleared all the same.
    if (m_isDryRun) {
        m_toasts->post(QStringLiteral("Dry run: would remove %1 and free %2.")
                           .arg(vellumtide::Plural::counted(targets.size(), "model", "models"),
                               vellumtide::ByteCountFormatter::string(sum(targets, &AIModel::freesBytes))),
            ToastCenter::Toast::Style::info);
        assign(m_isRemoving, false);
        return AsyncSteps::done();
    }
    const auto removing = QtConcurrent::run(&m_workers,
        [targets, options = m_options, environment = m_options.environment(), stop = m_stop.get_token()] {
            Removal removal;
            // One model at a time on a single worker. The token reaches the Ollama calls, while
            // moveToTrash takes none, so the destructor waits for the moves.
            for (const AIModel& model : targets)
                removal.remove(model, options, environment, stop);
            return removal;
        });
    // Shared between the step that receives the result and the last one, which run at different
    // times.
    auto removal = std::make_shared<Removal>();
    return AsyncSteps::sequence(this,
        { [this, removing, removal, targets] {
             return applyOnNextTurn(removing, this, [this, removal, targets](const Removal& done) {
                 *removal = done;
                 // This removal's answer of each model it took replaces an earlier one.
                 for (const AIModel& model : targets)
                     m_keptByModel.remove(model.id);
                 // Done before the load below, so that the load can check the programs named and
                 // store can drop answers for models no longer listed.
                 m_keptByModel.insert(done.kept);
             });
         },
            [this] { return load(); }, [this] { return onRemoved ? onRemoved() : AsyncSteps::done(); },
            [this, removal] {
                // Set directly and not through assign, so the one signal below covers the failures
                // and the flag together. An empty list clears the lines of an earlier removal.
                m_failures = removal->failures;
                announce(*removal);
                m_isRemoving = false;
                Q_EMIT changed();
                return AsyncSteps::done();
            } });
}

void AIModelsModel::announce(const Removal& removal)
{
    QStringList sentences;
    if (removal.trashed > 0)
        sentences << QStringLiteral("Moved %1 (%2) to the Trash; the space comes back when you empty it")
                         .arg(vellumtide::Plural::counted(removal.trashed, "model", "models"),
                             vellumtide::ByteCountFormatter::string(removal.trashedBytes));
    if (removal.removedByOllama > 0)
        sentences << QStringLiteral("Removed %1 Ollama %2, freed %3")
                         .arg(QString::number(removal.removedByOllama),
                             QLatin1String(removal.removedByOllama == 1 ? "model" : "models"),
                             vellumtide::ByteCountFormatter::string(removal.ollamaBytes));
    // When nothing was removed there is no success to post; the failures speak for themselves.
    if (sentences.isEmpty()) return;
    m_toasts->post(sentences.join(QStringLiteral(". ")) + u'.', ToastCenter::Toast::Style::success);
}

} // namespace mossgate
