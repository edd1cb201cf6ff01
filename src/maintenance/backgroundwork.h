#pragma once

#include "archiveprogress.h"

#include <functional>

// Runs an archive job on a worker thread while the calling thread keeps handling its events
// (a window stays painted and answers), and returns once the job is over. The job's progress
// notices reach the given handlers on the calling thread, queued in the order they were sent.
// The job must not touch anything of the calling thread: no widget, no database connection.
bool runInBackground(const std::function<bool(const ArchiveProgress &progress)> &job,
                     const ArchiveProgress &progress);

// Runs work on the application's main thread and waits for it: what a job on a worker must
// leave to that thread (a question to the user, the "RentDB" connection). Called on the main
// thread it runs at once.
void onWindowThread(const std::function<void()> &work);
