#pragma once

class QAbstractItemModel;

namespace pevo::test {

// Watches a model, and for a proxy the models below it, with QAbstractItemModelTester in QtTest
// mode: a broken model contract fails the running test. The testers live as long as the models.
void testModel(QAbstractItemModel* model);

} // namespace pevo::test
