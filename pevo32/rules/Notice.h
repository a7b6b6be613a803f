#pragma once

#include <QString>

namespace pevo {

// A short notice for the timed alert; with no seconds, a warning that stays until dismissed.
struct Notice {
    QString text;
    double seconds = 0;
    bool operator==(const Notice&) const = default;
};

} // namespace pevo
