#pragma once

// Whether the open assessment's violations allow the Criteria or the Fine page.

#include "rules/Notice.h"

#include <optional>

namespace pevo {

class Dataset;

enum class ViolationProblem { None, NoViolation, MissingCounts, NotComplete };
// Scans the open violation dataset, keeping its current record.
ViolationProblem checkViolations(Dataset& violations, bool needComplete);
// The notice for a problem; none when nothing is wrong or the assessment is closing.
std::optional<Notice> criteriaNotice(ViolationProblem p, bool listPageOpen, bool closing);
std::optional<Notice> fineNotice(ViolationProblem p, bool listPageOpen, bool criteriaPageOpen, bool closing);

} // namespace pevo
