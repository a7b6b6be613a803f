#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

namespace pevo {

// Sources the key generator reads, so tests can fix them.
struct KeySources {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // A number in [0, bound).
    std::function<int(int bound)> randomBelow;
    KeySources();
};

// The parts of a key, before they are put together.
QString timeStampPart(const QDateTime& local);              // T: base 36 of the seconds count
QString namePart(const QString& name, const KeySources& s); // N: first two characters of the name
QString dayPart(int dayOfYear, const KeySources& s);        // D: base 36 of 10 x the (spread) day
QString countPart(int storedAssessments);                   // C: base 26, A = 0, at least two letters
QString toBase(long double value, int base, const QString& digits);

// A new assessment key of at most 13 characters: T + N + D + C in upper case. When the parts
// are longer than 13 characters together (from 676 stored assessments on, or once the time
// stamp needs a seventh digit), the count part keeps its last two letters and then the day part
// is shortened; a key for which `exists` answers true is never given out: the time stamp moves
// on by a second until the key is new.
QString GenerateRevKey(const QString& name, int storedAssessments, const std::function<bool(const QString&)>& exists,
                       const KeySources& sources = KeySources());

constexpr int kRevKeyLength = 13;

} // namespace pevo
