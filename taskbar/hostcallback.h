// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

// A host that calls back into dokk.
//
// dokk calls into its host in two places: the icon request (iconFromHost,
// while the controller sets a badge of the host's picture) and the
// subscriptions (subscribeEvent, while the plugin object attaches). A Qt host
// with a nested event loop may call back into dokk from inside either, and
// dokk relies on no calling order there. What the host may do meanwhile, and
// what becomes of the work that called it:
//
// - It deletes the plugin object, or detaches it (the controller goes): the
//   work ends at once and touches nothing of itself, so no badge is set
//   without its controller. The controller tells each of its calls still
//   waiting on the host that it is gone (~HostCalls); the plugin object's
//   own callers hold a guard on it (outlives), and a broken attach takes back
//   what it subscribed.
// - It changes what dokk knows (an option switched, a tab read, a window
//   closed, the taskbar's settings): every entry of the controller marks the
//   calls waiting on the host (HostCalls::enteredByHost). The controller then
//   plans every badge anew from the books as they are now, so that a badge's
//   picture and its text come from one state; a host that changes them at
//   every icon request gets the last plan after kMostPlans.
// - Anything else: the work goes on with the icon the host gave.

// A host that changes the books from inside every icon request would have
// dokk plan anew for ever; after this many plans the last one stands.
inline constexpr int kMostPlans = 4;

// The controller's calls into the host that have not returned yet.
class HostCalls
{
public:
    // What the host did to the controller while one call was out.
    enum class Outcome { Returned, EnteredByHost, ControllerGone };

    HostCalls() = default;
    HostCalls(const HostCalls&) = delete;
    HostCalls& operator=(const HostCalls&) = delete;
    // Every call still out learns that its controller is gone.
    ~HostCalls()
    {
        for (Call* call = innermost; call; call = call->outer)
            call->controllerGone = true;
    }

    // The host entered the controller: every call still out learns that what
    // dokk knows may have changed under it.
    void enteredByHost()
    {
        for (Call* call = innermost; call; call = call->outer)
            call->entered = true;
    }

    // Makes one call into the host; what the host did meanwhile. On
    // ControllerGone the caller must return at once: the object that made
    // the call, and the HostCalls, are gone.
    template <typename Function> Outcome call(Function&& function)
    {
        Call call{innermost};
        innermost = &call;
        std::forward<Function>(function)();
        if (call.controllerGone)
            return Outcome::ControllerGone;
        innermost = call.outer;
        return call.entered ? Outcome::EnteredByHost : Outcome::Returned;
    }

private:
    struct Call
    {
        Call* outer;
        bool controllerGone = false;
        bool entered = false;
    };
    Call* innermost = nullptr;
};

// Whether the object outlived a call that may reach the host: the plugin
// object's side of a host that deletes it from inside its own call.
template <typename Function> bool outlives(QObject* object, Function&& function)
{
    const QPointer<QObject> guard(object);
    std::forward<Function>(function)();
    return !guard.isNull();
}
