/*
 * Makes and reads the 26-character keys that give repeated citations of one catalogue key distinct
 * list rows. It also trims imported keys and names a citation Fed or State.
 */
#include "rules/CiteKey.h"

namespace pevo {

namespace {

constexpr int kKeySize = 26;

} // namespace

QString repeatedCiteName(const QString& catalogueKey, int occurrence)
{
    const QString number = QString::number(occurrence);
    // For example, "ABC" with occurrence 2 is padded to 26, cut to 23, and followed by two blanks
    // and "2", giving 26 characters.
    return catalogueKey.leftJustified(kKeySize, QLatin1Char(' ')).left(kKeySize - 2 - number.size())
        + QStringLiteral("  ") + number;
}

QString catalogueKeyOf(const QString& vkey)
{
    if (vkey.size() != kKeySize)
        return vkey;
    // A key counts as a repeated name only if it is 26 long, its last double blank is not at the
    // start, and the rest parses as a number. Anything else is returned unchanged.
    const qsizetype gap = vkey.lastIndexOf(QStringLiteral("  "));
    if (gap <= 0)
        return vkey;
    bool number = false;
    vkey.mid(gap + 2).toInt(&number);
    return number ? vkey.left(gap).trimmed() : vkey;
}

QString trimmedCatalogueKey(QString key)
{
    // Only trailing blanks go; leading ones stay.
    while (key.endsWith(QLatin1Char(' ')))
        key.chop(1);
    return key;
}

QString fedStateText(const QString& code)
{
    return code == QLatin1String("S") ? QStringLiteral("State") : QStringLiteral("Fed");
}

} // namespace pevo
