/*
 * Plays the foreground app for tests: activate() sets it, and notes it among the seen apps only
 * while following.
 */
#include "support/fake_app_tracker.h"

namespace pindle::testing {

ActiveApplication FakeAppTracker::app(const QString& identifier, const QString& name, qint64 processId,
                                      const QString& wmClass, const QString& wmInstance)
{
    ActiveApplication application;
    application.identifier = identifier;
    application.name = name;
    application.processId = processId;
    application.wmClass = wmClass.isEmpty() ? identifier : wmClass;
    // Falls back on the class resolved just above: identifier "Editor" alone gives class "Editor"
    // and instance "editor".
    application.wmInstance = wmInstance.isEmpty() ? application.wmClass.toLower() : wmInstance;
    return application;
}

void FakeAppTracker::activate(const ActiveApplication& application)
{
    front = application;
    // Our own app or an invalid one leaves the previous other app in place.
    if (application.isValid() && !seen_.isOwn(application))
        lastOther = application;
    if (following)
        note(application);
}

void FakeAppTracker::stop()
{
    following = false;
    seen_.clear();
}

} // namespace pindle::testing
