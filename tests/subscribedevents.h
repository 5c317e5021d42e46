// SPDX-License-Identifier: MIT

// How many of the host's events dokk subscribes at attach: the tests' own
// promise, written here once and never taken from the product's table
// (sdk/eventnames.h), so that an event dropped from it, or one added, fails
// every test that counts subscriptions. An event more or fewer is a new
// promise: change kSubscribedEvents here, and the names written out in
// tests/plugin/tst_plugin_attach.cpp (attachSubscribesThePromisedEvents).
#pragma once

#include <QString>

inline constexpr int kSubscribedEvents = 11;

// What a count that breaks the promise fails with: the place to change.
inline QString brokenSubscriptionPromise(int found)
{
    return QStringLiteral(
               "dokk subscribed %1 events where the tests promise %2: a change of the host's events "
               "changes kSubscribedEvents in tests/subscribedevents.h and the names in "
               "tests/plugin/tst_plugin_attach.cpp")
        .arg(found)
        .arg(kSubscribedEvents);
}

// Passes when `found` keeps the promise; fails the test, naming the place, when not.
#define DOKK_COMPARE_SUBSCRIBED(found)                                                                       \
    do {                                                                                                     \
        const int subscribed = int(found);                                                                   \
        QVERIFY2(subscribed == kSubscribedEvents, qPrintable(brokenSubscriptionPromise(subscribed)));        \
    } while (false)
