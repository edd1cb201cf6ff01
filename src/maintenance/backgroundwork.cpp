#include "backgroundwork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>

#include <memory>

bool runInBackground(const std::function<bool(const ArchiveProgress &progress)> &job,
                     const ArchiveProgress &progress)
{
    // Notices are posted to an object of this thread, so they run here and never on the worker.
    QObject receiver;
    const auto post = [&receiver](std::function<void()> notice) {
        QMetaObject::invokeMethod(&receiver, std::move(notice), Qt::QueuedConnection);
    };
    ArchiveProgress forwarded;
    if (progress.total)
        forwarded.total = [post, handler = progress.total](qint64 bytes) {
            post([handler, bytes] { handler(bytes); });
        };
    if (progress.advanced)
        forwarded.advanced = [post, handler = progress.advanced](qint64 bytes) {
            post([handler, bytes] { handler(bytes); });
        };
    if (progress.endOfBatch)
        forwarded.endOfBatch = [post, handler = progress.endOfBatch] { post(handler); };

    bool ok = false;
    std::unique_ptr<QThread> worker(QThread::create([&] { ok = job(forwarded); }));
    QEventLoop loop;
    // The end is posted after every notice of the job, so all of them have run when the loop quits.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait();
    return ok;
}

void onWindowThread(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
}
