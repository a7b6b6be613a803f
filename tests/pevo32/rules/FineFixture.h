#pragma once

#include "DataModuleFixture.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace pevo::test {

// One violation as the list and criteria pages leave it, ungraded.
struct FineViol {
    QString type = QStringLiteral("TONE");
    int discovered = 1;
    int checked = 20;
    int documented = 1;
    double fines = -1; // -1: the count is to be recommended again
    bool s222 = false;
    QString s222Type = {};
    bool zero = false;
    int gravity = 0;
    QString dateRange = {};
};

struct FineSubject {
    QString revType = QStringLiteral("C"); // "R" single incident, "E" individual
    QString caseType = QStringLiteral("F");
    double revenue = 10'000'000;
    bool grUnknown = false;
    QString note = {};
};

// A data folder made from the shipped tables, with a few types made for these tests, each charged
// 1,000 a count (range 1,000 to 1,001, so any points give the low end):
//   TONE ordinary, floor U 500          TSGL charged as a single count, floor U 500
//   TCAP floor U 2,500, ceiling CAPREG 10,000 (ten counts become four)
//   TLOW floor U 2,500, ceiling CAPREG 1,000 (not even one count at the floor)
//   TFLR floor U 1,000 (nothing to take off by the revenue-cap reduction)
// and one assessment with the given violations, open as the Fine command leaves it.
class FineCase : public DataModuleFixture {
public:
    explicit FineCase(const QList<FineViol>& violations, const FineSubject& subject = {});

    static const QString kKey;

    // Values as stored in the table files, read afresh.
    QVariant violation(int n, const QString& field);
    QVariant assessment(const QString& field);
    bool said(const QString& kind, const QString& text) const;
    // The messages as "kind:text", in order.
    QStringList said() const;
};

} // namespace pevo::test
