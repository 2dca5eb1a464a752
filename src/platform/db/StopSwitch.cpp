/*
 * Keeps the stop request and the attached engine's stopper under one mutex, so that Stop, Attach
 * and Detach can come from different threads without a request being lost.
 */
#include "platform/db/StopSwitch.h"

#include "platform/db/Engine.h"

namespace platform::db {

void StopSwitch::Attach(Engine& engine)
{
    std::function<void()> stopper = engine.Stopper();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopEngine = std::move(stopper);
    // A stop asked for before attaching reaches the engine now.
    if (m_stopped)
        m_stopEngine();
}

void StopSwitch::Detach()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopEngine = nullptr;
}

void StopSwitch::Stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    if (m_stopEngine)
        m_stopEngine();
}

bool StopSwitch::Stopped() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

} // namespace platform::db
