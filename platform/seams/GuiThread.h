#pragma once
#include <functional>
#include <type_traits>
#include <utility>

// The hand-off to the GUI thread. The core and the menus belong to the GUI
// thread; every other thread reaches them through Run or Call, which block
// until the GUI thread has made the call (in its event loop, or in the
// nested loop of a modal dialog it is running). On the GUI thread itself
// the call is made at once. Never call from a thread the GUI thread may be
// waiting for. Rules: platform/THREADING.md.
namespace GuiThread {

// True on the thread of the application object.
bool IsCurrent();

// Runs fn on the GUI thread and waits until it has run. False (fn not run)
// without an application object, or when it went away before the call ran.
bool Run(std::function<void()> fn);

// Queues fn for the GUI thread's event loop and returns at once (also on
// the GUI thread itself); false without an application object.
bool Post(std::function<void()> fn);

// fn's result, made on the GUI thread; fallback when it could not run.
template <typename F, typename R = std::invoke_result_t<F&>>
R Call(F fn, R fallback) {
    R result = std::move(fallback);
    Run([&] { result = fn(); });
    return result;
}

}  // namespace GuiThread
