#pragma once

#include <QString>

namespace pevo {

// The name a review's list gives its second and later citations of one catalogue key under one
// type, so that each row has a key of its own: the catalogue key padded with blanks and cut to
// leave room, two blanks and the citation's place among those citations (2, 3, ...), 26
// characters in all. It depends on the review alone, so a rebuild gives the same name.
QString repeatedCiteName(const QString& catalogueKey, int occurrence);

// The catalogue key of a list row's key: the key itself, or the catalogue key a repeated
// citation's name starts with.
QString catalogueKeyOf(const QString& vkey);

// A catalogue key as the lists keep it: without trailing blanks, whichever import read it.
QString trimmedCatalogueKey(QString key);

// The list's Fed/State text for a review's code: "S" is a state citation, any other code federal.
QString fedStateText(const QString& code);

} // namespace pevo
