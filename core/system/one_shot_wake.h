#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <vector>

namespace orvik {

// Wakes a suspended coroutine on the first of several signals: that one disconnects them
// all and posts the resume, so the coroutine never runs inside the sender's own emission
// (it may delete the sender); later signals do nothing. Plain connections, because some
// signals carry a private tag that a generic signal awaiter would have to materialise.
class OneShotWake {
public:
    explicit OneShotWake(std::coroutine_handle<> handle) : _state(std::make_shared<State>(handle)) {}

    template <typename Sender, typename Signal>
    OneShotWake& on(const Sender* sender, Signal signal) {
        std::shared_ptr<State> state = _state;
        state->connections.push_back(QObject::connect(sender, signal, [state] { state->fire(); }));
        return *this;
    }

private:
    struct State {
        explicit State(std::coroutine_handle<> h) : handle(h) {}
        void fire() {
            if (fired)
                return;
            fired = true;
            for (const auto& c : connections)
                QObject::disconnect(c);
            const std::coroutine_handle<> h = handle;
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
        }
        std::coroutine_handle<> handle;
        bool fired = false;
        std::vector<QMetaObject::Connection> connections;
    };
    std::shared_ptr<State> _state;
};

} // namespace orvik
