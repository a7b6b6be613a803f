#pragma once

class QAbstractItemView;

namespace pevo {

// Takes the value of a grid's open cell editor as Enter does: a text its validator does not
// accept (after the validator's fix-up) is dropped instead, and the editor closes either way.
// True when a value was handed to the grid.
bool commitOpenEditor(QAbstractItemView* view);

} // namespace pevo
