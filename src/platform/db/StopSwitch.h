#pragma once

#include <functional>
#include <mutex>

namespace platform::db {

class Engine;

// Lets one thread stop what a connection of another thread runs. The
// connection's thread attaches its engine after connecting and detaches it
// before closing; Stop, from any thread, ends the statement running then and
// marks the switch, which the work asks between its statements.
class StopSwitch {
public:
    // Stops the engine at once if the switch was already turned.
    void Attach(Engine& engine);
    void Detach();
    void Stop();
    bool Stopped() const;

private:
    mutable std::mutex m_mutex;
    bool m_stopped = false;
    std::function<void()> m_stopEngine;
};

} // namespace platform::db
