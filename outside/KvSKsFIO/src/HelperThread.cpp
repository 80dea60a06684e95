/*
 * Runs one job at a time on a worker thread that starts with the first job. A job's exception is
 * kept and rethrown by the next Wait or Start. The destructor waits for the current job, ignoring
 * its error, then sets the quit flag and joins.
 */
#include "HelperThread.h"

HelperThread::HelperThread() = default;

HelperThread::~HelperThread()
{
    if (!m_thread.joinable())
        return;
    // Errors are swallowed here because a destructor may run while another exception unwinds.
    WaitQuietly();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HelperThread::Start(std::function<void()> job)
{
    // Rethrows the previous job's error before the new job is taken.
    Wait();
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Loop(); });
    std::lock_guard<std::mutex> guard(m_lock);
    m_job = std::move(job);
    m_busy = true;
    m_changed.notify_all();
}

void HelperThread::Wait()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return !m_busy; });
    if (m_error) {
        std::exception_ptr e = m_error;
        m_error = nullptr;
        std::rethrow_exception(e);
    }
}

void HelperThread::WaitQuietly()
{
    try {
        Wait();
    } catch (...) {
    }
}

void HelperThread::Loop()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return m_quit || m_busy; });
        // Busy is tested before quit, so a job that was handed over still runs.
        if (m_busy) {
            std::function<void()> job = std::move(m_job);
            // The job runs unlocked, so Wait and Start can block on the condition meanwhile.
            guard.unlock();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            guard.lock();
            m_error = error;
            m_busy = false;
            m_changed.notify_all();
        } else if (m_quit) {
            return;
        }
    }
}
