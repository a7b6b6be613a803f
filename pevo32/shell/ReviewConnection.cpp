/*
 * Makes every open() throw a PevoError that names the database file that was set.
 */
#include "shell/ReviewConnection.h"

#include "errors/PevoError.h"

namespace pevo {

void NoReviewConnection::open()
{
    throw PevoError(QStringLiteral("The compliance-review database %1 cannot be read by this build.").arg(m_file));
}

} // namespace pevo
