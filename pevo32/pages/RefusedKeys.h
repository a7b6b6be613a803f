#pragma once

class QLineEdit;
class QString;

namespace pevo {

// A key the field's validator refuses is not dropped in silence: the field beeps and says what it
// takes, just below itself.
void showRefusedKeys(QLineEdit* edit, const QString& takes);

} // namespace pevo
