/*
 * Chooses round UTC steps for an axis of mission seconds, then places and labels ticks on them.
 * getTickStep stores the step and whether the range crosses days in step_ and crossesDays_, and
 * createLabelVector reads both. Labels therefore depend on getTickStep having run for the same
 * range first.
 */
#include "ui/chart/utc_time_ticker.h"

#include "core/mission_time.h"
#include "core/time_text.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace tarvolin {
namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;
constexpr double kMonth = 30 * kDay; // a step of months; the ticks themselves fall on the firsts
// The steps are in ascending order; getTickStep takes the first one at least as large as the
// spacing it wants.
constexpr std::array<double, 19> kSteps{
    kMinute,   2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute, 30 * kMinute, kHour,
    2 * kHour, 3 * kHour,   6 * kHour,   12 * kHour,   kDay,         2 * kDay,     kWeek,
    kMonth,    2 * kMonth,  3 * kMonth,  6 * kMonth,   12 * kMonth};
// Mission time 0 is Saturday 1 January 2000, midnight UTC; the Monday after is two days later.
constexpr double kFirstMonday = 2 * kDay;

// Both helpers cut RecordTimeText's text by position: the date is taken from the first 10
// characters, hours and minutes from 11 to 15.
QString DateText(double seconds) {
    return QString::fromStdString(RecordTimeText(static_cast<std::int64_t>(seconds))).left(10);
}

QString TimeText(double seconds) {
    return QString::fromStdString(RecordTimeText(static_cast<std::int64_t>(seconds))).mid(11, 5);
}

// True when the two ends fall on different UTC days counted from mission time 0.
bool CrossesDays(const QCPRange& range) {
    return std::floor(range.lower / kDay) != std::floor(range.upper / kDay);
}

} // namespace

QString UtcTimeTicker::AxisLabel(const QCPRange& range) {
    return CrossesDays(range) ? QString("UTC") : "UTC, " + DateText(range.lower);
}

double UtcTimeTicker::getTickStep(const QCPRange& range) {
    // std::max guards against a zero tick count. Example: 7200 s over 5 ticks wants 1440 s, so the
    // step is 30 minutes. Anything wider keeps 12 months.
    const double wanted = range.size() / std::max(1, tickCount());
    step_ = kSteps.back();
    for (const double step : kSteps) {
        if (step >= wanted) {
            step_ = step;
            break;
        }
    }
    crossesDays_ = CrossesDays(range);
    return step_;
}

QVector<double> UtcTimeTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> ticks;
    // Empty, inverted or NaN ranges, and ranges needing over 1000 ticks, get no ticks.
    if (!(range.size() > 0) || range.size() / tickStep > 1000) {
        return ticks;
    }
    if (tickStep < kWeek) {
        // Steps under a week start at the first multiple of the step at or after the lower end, so
        // they fall on whole hours and UTC midnights.
        for (double tick = std::ceil(range.lower / tickStep) * tickStep; tick <= range.upper;
             tick += tickStep) {
            ticks.push_back(tick);
        }
    } else if (tickStep < kMonth) {
        for (double tick = kFirstMonday + std::ceil((range.lower - kFirstMonday) / kWeek) * kWeek;
             tick <= range.upper; tick += kWeek) {
            ticks.push_back(tick);
        }
    } else {
        // Example: a 3-month step with a start in May rounds down to April, then goes to July and
        // October; ticks before range.lower are skipped.
        const int months = static_cast<int>(std::lround(tickStep / kMonth));
        const auto toUnix = [](double seconds) {
            return static_cast<qint64>(seconds) + kMissionEpochUnixSeconds;
        };
        const QDate start = QDateTime::fromSecsSinceEpoch(toUnix(range.lower), Qt::UTC).date();
        // From the first of a month whose number is a multiple of the step (January, April...).
        QDate month(start.year(), 1 + (start.month() - 1) / months * months, 1);
        for (;; month = month.addMonths(months)) {
            const double tick =
                static_cast<double>(QDateTime(month, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() -
                                    kMissionEpochUnixSeconds);
            if (tick > range.upper) {
                break;
            }
            if (tick >= range.lower) {
                ticks.push_back(tick);
            }
        }
    }
    return ticks;
}

QVector<QString> UtcTimeTicker::createLabelVector(const QVector<double>& ticks, const QLocale&,
                                                  QChar, int) {
    QVector<QString> labels;
    labels.reserve(ticks.size());
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double tick = ticks[i];
        // Day steps and longer give the date alone. Otherwise the date goes under a tick only when
        // the view crosses days and the tick is the first one or begins a new date.
        if (step_ >= kDay) {
            labels.push_back(DateText(tick));
        } else if (crossesDays_ && (i == 0 || DateText(tick) != DateText(ticks[i - 1]))) {
            labels.push_back(TimeText(tick) + "\n" + DateText(tick));
        } else {
            labels.push_back(TimeText(tick));
        }
    }
    return labels;
}

int UtcTimeTicker::getSubTickCount(double) {
    return 0;
}

} // namespace tarvolin
