#pragma once

#include "aimodels/AIModelsModelOptions.h"
#include "services/DoorAnswer.h"
#include "widgets/FeatureLoader.h"

#include "aimodels/AIModel.h"
#include "footprint/DevToolUsage.h"
#include "scan/HomePlaces.h"

#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <stop_token>

namespace mossgate {

class ToastCenter;

// The AI Models page's model: the local models of LM Studio, Ollama and Hugging Face, whether the Ollama
// server answers, the user's selection and its removal. LM Studio and Hugging Face models go to the Trash,
// each only from its place in its models folder; Ollama models go through Ollama's own tool, which needs
// its server. A model an app may have open is left alone. Main thread only; the disk and the tools are
// read on the model's own workers, which it stops and waits for when it is destroyed.
class AIModelsModel : public FeatureLoader {
    Q_OBJECT
public:
    // "--ai-models-dry-run" among `arguments` makes a removal only say what it would do.
    AIModelsModel(ToastCenter* toasts, const QStringList& arguments, AIModelsModelOptions options,
        QObject* parent = nullptr);
    ~AIModelsModel() override;

    // Awaited after a removal has changed the disk.
    std::function<QFuture<void>()> onRemoved;

    // In listing order.
    const QList<vellumtide::AIModel>& models() const { return m_models; }
    QList<vellumtide::AIModel> models(vellumtide::AIModelSource source) const;
    // The bytes the source's models take on disk; Ollama's blobs that several models share count once.
    qint64 sizeBytes(vellumtide::AIModelSource source) const;
    // What the page's buttons can free of the source's models: sizeBytes, but nothing of Ollama's while its
    // server does not answer, since only Ollama removes them, and nothing of a model a removal kept.
    qint64 removableBytes(vellumtide::AIModelSource source) const;
    // Why the last removal that took the model kept it, in its words, for as long as that holds: a program
    // found at work in it while that process runs (checked at each load), any other reason until the model
    // is removed again or no longer listed. Nothing where no removal kept it.
    std::optional<QString> keptBecause(const vellumtide::AIModel& model) const;
    // How many of the source's models a removal kept (see keptBecause).
    qsizetype keptCount(vellumtide::AIModelSource source) const;
    bool isOllamaRunning() const { return m_isOllamaRunning; }
    // Whether the ollama tool was found at the last load.
    bool hasOllama() const { return m_hasOllama; }
    bool isRemoving() const { return m_isRemoving; }
    bool isStartingOllama() const { return m_isStartingOllama; }
    bool isDryRun() const { return m_isDryRun; }
    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    // One line per models folder left unread because it is or lies among the user's own folders.
    const QStringList& refusedStores() const { return m_refusedStores; }
    // One line per model the last removal left.
    const QStringList& failures() const { return m_failures; }
    void clearFailures();
    // Why the last start of Ollama failed.
    const std::optional<QString>& startFailure() const { return m_startFailure; }
    void clearStartFailure();

    QList<vellumtide::AIModel> selectedModels() const;
    qint64 selectedFreesBytes() const;
    bool selectionSharesOllamaData() const;
    QString subtitle() const;
    // The page's figures as the tool's usage, under the names of the tools' folders ("LM Studio"): what
    // the page can free of each source's models, a source with nothing to free left out. For the sidebar
    // and the overview, once the model has loaded.
    vellumtide::DevToolUsage usage() const;
    // False while a removal runs, and for an Ollama model while its server does not answer.
    bool canSelect(const vellumtide::AIModel& model) const;
    // Why the model can't be ticked while the page is idle; empty when it can.
    QString whyNotSelectable(const vellumtide::AIModel& model) const;
    void toggle(const vellumtide::AIModel& model);
    // Shows the model's folder or manifest in the file manager.
    void reveal(const vellumtide::AIModel& model) const;

    // Opens the Ollama app, waits for its server to answer, then reloads.
    QFuture<void> startOllama();
    // Removes the selected models one after another, reloads, runs onRemoved, then reports failures and
    // a toast. Does nothing while a removal runs or when nothing is selected.
    QFuture<void> removeSelected();

protected:
    QFuture<void> loadPass() override;

private:
    struct Listing;
    struct Removal;

    void store(const Listing& listing);
    // Opens the Ollama app, or starts its server where there is no app; the failure's words.
    std::optional<QString> launchOllama();
    QFuture<void> waitForOllama();
    void checkOllamaLater(const std::shared_ptr<QPromise<void>>& done, int checksLeft);
    void announce(const Removal& removal);
    template <typename T> void assign(T& field, T value);

    ToastCenter* m_toasts;
    const bool m_isDryRun;
    const AIModelsModelOptions m_options;
    QList<vellumtide::AIModel> m_models;
    QStringList m_refusedStores;
    // The models folders read, known to the home's map for every remover and the scan.
    vellumtide::HomePlaces m_places;
    qint64 m_ollamaBytes = 0;
    bool m_isOllamaRunning = false;
    bool m_hasOllama = false;
    bool m_isRemoving = false;
    bool m_isStartingOllama = false;
    QSet<QString> m_selectedIDs;
    QStringList m_failures;
    QHash<QString, DoorAnswer> m_keptByModel; // by model id
    std::optional<QString> m_startFailure;
    std::stop_source m_stop;
    QThreadPool m_workers;
};

} // namespace mossgate
