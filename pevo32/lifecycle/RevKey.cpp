#include "lifecycle/RevKey.h"

#include <QRandomGenerator>
#include <cmath>

namespace pevo {

namespace {
const QString kBase36 = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz");
const QString kBase26 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// Draws below `below` until the number is at least `from`, as the key rules describe.
int drawBetween(const KeySources& s, int from, int below)
{
    int n = 0;
    do {
        n = s.randomBelow(below);
    } while (n < from);
    return n;
}
} // namespace

KeySources::KeySources() : randomBelow([](int bound) { return int(QRandomGenerator::global()->bounded(bound)); }) { }

QString toBase(long double value, int base, const QString& digits)
{
    long double v = std::trunc(value);
    QString out;
    while (v > 0) {
        const long double q = std::floor(v / base);
        const int digit = int(v - q * base);
        out.prepend(digits[digit]);
        v = q;
    }
    return out;
}

QString timeStampPart(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    double m = d.month() - 2;
    double y = d.year();
    if (m <= 0) {
        m += 12;
        y -= 1;
    }
    // True division in double precision, rounding after each operation: keys made elsewhere
    // from the same moment come out the same.
    double v = y / 4 - y / 100 + y / 400 + 367 * m / 12 + d.day() + 365 * y - 719499;
    v = v * 24 + t.hour();
    v = v * 60 + t.minute();
    v = v * 60 + t.second();
    return toBase(v, 36, kBase36);
}

QString namePart(const QString& name, const KeySources& s)
{
    if (name.size() == 1)
        return name + QChar(drawBetween(s, 65, 90));
    return name.left(2);
}

QString dayPart(int dayOfYear, const KeySources& s)
{
    int d = dayOfYear;
    if (d < 100)
        d += drawBetween(s, 100, 900);
    return toBase(10.0L * d, 36, kBase36);
}

QString countPart(int storedAssessments)
{
    QString c = storedAssessments > 0 ? toBase(storedAssessments, 26, kBase26) : QString();
    while (c.size() < 2)
        c.prepend(QLatin1Char('A'));
    return c;
}

QString GenerateRevKey(const QString& name, int storedAssessments, const std::function<bool(const QString&)>& exists,
                       const KeySources& sources)
{
    const QDateTime now = sources.now();
    const QString n = namePart(name, sources);
    const QString d0 = dayPart(now.date().dayOfYear(), sources);
    const QString c0 = countPart(storedAssessments);
    for (int second = 0;; ++second) {
        const QString t = timeStampPart(now.addSecs(second));
        QString c = c0, d = d0;
        if (t.size() + n.size() + d.size() + c.size() > kRevKeyLength)
            c = c.right(2);
        const int room = kRevKeyLength - int(t.size() + n.size() + c.size());
        if (d.size() > room)
            d = d.right(std::max(room, 0));
        QString key = (t + n + d + c).left(kRevKeyLength);
        for (QChar& ch : key)
            if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
                ch = ch.toUpper();
        if (!exists || !exists(key))
            return key;
    }
}

} // namespace pevo
