#pragma once
// A test's own database sessions as faults are injected on them: a session's backend, ended and waited for until
// it is gone (pg_terminate_backend, only ever on sessions of the test's own database), and a session seen waiting
// on a lock. The waits poll on the connection given (outside a transaction, so each look is fresh) for a minute.
#include "core/Database.h"

#include <QDeadlineTimer>
#include <QThread>

namespace testsupport {

inline int pidDe(core::Connection &c)
{
    return c.execRaw(QStringLiteral("select pg_backend_pid()")).field(0, 0).asInt();
}

// Ends the session of backend `pid` from the connection `admin` and waits until it is gone, its locks too (an
// exiting backend leaves the activity view before it releases them).
inline void encerraSessao(core::Connection &admin, int pid)
{
    const core::Params p{{QStringLiteral("pid"), pid}};
    admin.exec(QStringLiteral("select pg_terminate_backend(:pid)"), p);
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()
           && !admin.exec(QStringLiteral("select 1 from pg_stat_activity where pid = :pid union all select 1 from pg_locks where pid = :pid"), p)
                   .isEmpty())
        QThread::msleep(10);
}

// Waits until the backend `pid` is blocked on a lock; false when it never is within a minute.
inline bool esperaBloqueio(core::Connection &c, int pid)
{
    const QDeadlineTimer prazo(60000);
    while (!prazo.hasExpired()) {
        const core::Result r = c.exec(QStringLiteral("select wait_event_type from pg_stat_activity where pid = :pid"),
                                      core::Params{{QStringLiteral("pid"), pid}});
        if (!r.isEmpty() && r.field(0, 0).asString() == QLatin1String("Lock"))
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace testsupport
