#include "foundation/core/date_time.h"

#include <QDateTime>

namespace corvane {

TDateTime Now() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QDateTime now = QDateTime::currentDateTime();
    // Local wall time, as the user sees it.
    const QDateTime local(now.date(), now.time(), Qt::UTC);
    return static_cast<double>(epoch.msecsTo(local)) / kMSecsPerDay;
}

} // namespace corvane
