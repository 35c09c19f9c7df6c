#pragma once

#include "platform/Updater.h"
#include "services/UpdaterModel.h"

#include <QList>

#include <memory>

namespace mossgate {

// What the fake updater was asked, kept outside it so that tests can read it after the model
// (which owns the updater) is gone.
struct UpdaterRecord {
    Updater* updater = nullptr; // valid while the model lives
    const UpdaterDelegate* delegate = nullptr;
    bool available = true;
    bool canCheck = true;
    bool automatically = true;
    QList<bool> automaticWrites;
    int checks = 0;
};

class FakeUpdater final : public Updater {
public:
    explicit FakeUpdater(UpdaterRecord& record)
        : m_record(record)
    {
        record.updater = this;
    }
    bool isAvailable() const override { return m_record.available; }
    void start(const UpdaterDelegate* delegate) override { m_record.delegate = delegate; }
    bool canCheckForUpdates() const override { return m_record.canCheck; }
    bool automaticallyChecksForUpdates() const override { return m_record.automatically; }
    void setAutomaticallyChecksForUpdates(bool automatically) override
    {
        m_record.automaticWrites.append(automatically);
    }
    void checkForUpdates() override { ++m_record.checks; }

private:
    UpdaterRecord& m_record;
};

inline std::unique_ptr<UpdaterModel> makeUpdaterModel(
    UpdaterRecord& record, const QStringList& arguments = { "app" })
{
    return std::make_unique<UpdaterModel>(std::make_unique<FakeUpdater>(record), arguments);
}

} // namespace mossgate
