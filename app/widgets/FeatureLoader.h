#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <optional>

namespace mossgate {

// The load shape shared by the inventory pages' models (AI models, Android, Docker, Apps): one load
// at a time; a load asked for while one runs joins it and makes it run exactly one more pass,
// however often it was asked; every caller's future ends when the last pass has ended, after
// loadEnded() has let the model prune what no longer exists.
class FeatureLoader : public QObject {
    Q_OBJECT
public:
    explicit FeatureLoader(QObject* parent = nullptr);

    // False until the first pass has ended.
    bool hasLoaded() const { return m_hasLoaded; }
    bool isLoading() const { return m_running.has_value(); }

    // Starts a load or joins the running one; the future ends when that load has ended.
    QFuture<void> load();

Q_SIGNALS:
    // Anything the model shows changed, hasLoaded and isLoading included.
    void changed();

protected:
    // One read of the inventory, ending when its result is stored.
    virtual QFuture<void> loadPass() = 0;
    // Runs once per load, after its last pass and before the callers' futures end.
    virtual void loadEnded() { }

private:
    void runPass();
    void passEnded();

    bool m_hasLoaded = false;
    bool m_reloadRequested = false;
    std::optional<QPromise<void>> m_running;
};

} // namespace mossgate
