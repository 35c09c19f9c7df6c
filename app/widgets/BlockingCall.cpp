#include "widgets/BlockingCall.h"

#include "base/CancellationError.h"
#include "base/Error.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <future>
#include <memory>

namespace mossgate {

std::function<void()> blockingCall(QObject* context, std::function<void()> work)
{
    return [guard = QPointer<QObject>(context), work = std::move(work)] {
        auto answer = std::make_shared<std::promise<void>>();
        std::future<void> answered = answer->get_future();
        // Only the queued call holds the promise: a call dropped unrun (its receiver gone with the
        // program) breaks it, which wakes the wait below.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, work, answer = std::move(answer)] {
                try {
                    if (!guard) throw vellumtide::CancellationError();
                    work();
                    answer->set_value();
                } catch (const vellumtide::Error&) {
                    answer->set_exception(std::current_exception());
                }
            },
            Qt::QueuedConnection);
        try {
            answered.get();
        } catch (const std::future_error&) {
            throw vellumtide::CancellationError();
        }
    };
}

} // namespace mossgate
