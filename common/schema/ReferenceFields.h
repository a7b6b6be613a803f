#pragma once

// Field names of the reference tables, for code that reads or writes them by name.

namespace pevo::fields::PevoViolUS {
inline constexpr char VKEY[] = "VKEY";
inline constexpr char SECTION1[] = "SECTION1";
inline constexpr char SECTION2[] = "SECTION2";
inline constexpr char SHORTDSCPT[] = "SHORTDSCPT";
inline constexpr char DESCRIPTN[] = "DESCRIPTN";
inline constexpr char VCAT[] = "VCAT";
inline constexpr char SAMPLE[] = "SAMPLE";
inline constexpr char CRITICAL[] = "CRITICAL";
inline constexpr char USC[] = "USC";
inline constexpr char USC2[] = "USC2";
} // namespace pevo::fields::PevoViolUS

namespace pevo::fields::PevoViolUSLU {
inline constexpr char VKEY[] = "VKEY";
inline constexpr char VCAT[] = "VCAT";
inline constexpr char HHGCAT[] = "HHGCAT";
inline constexpr char EMPCAT[] = "EMPCAT";
inline constexpr char SHORTDSCPT[] = "SHORTDSCPT";
inline constexpr char DESCRIPTN[] = "DESCRIPTN";
inline constexpr char SECTION1[] = "SECTION1";
inline constexpr char SECTION2[] = "SECTION2";
inline constexpr char SAMPLE[] = "SAMPLE";
inline constexpr char CRITICAL[] = "CRITICAL";
} // namespace pevo::fields::PevoViolUSLU

namespace pevo::fields::Pevoviocat {
inline constexpr char VIOLTYPE[] = "VIOLTYPE";
inline constexpr char CASETYPE[] = "CASETYPE";
inline constexpr char DESCRIPTION[] = "DESCRIPTION";
inline constexpr char MinFine[] = "MinFine";
inline constexpr char EgregiousHOS[] = "EgregiousHOS";
inline constexpr char Single[] = "Single";
inline constexpr char HMSevere[] = "HMSevere";
} // namespace pevo::fields::Pevoviocat

namespace pevo::fields::PevoFines {
inline constexpr char ViolType[] = "ViolType";
inline constexpr char Kind[] = "Kind";
inline constexpr char Limit[] = "Limit";
inline constexpr char Money[] = "Money";
} // namespace pevo::fields::PevoFines

namespace pevo::fields::HHGCrit {
inline constexpr char CaseType[] = "CaseType";
inline constexpr char Criterion[] = "Criterion";
inline constexpr char Score[] = "Score";
inline constexpr char Text[] = "Text";
} // namespace pevo::fields::HHGCrit

namespace pevo::fields::PevoCrit {
inline constexpr char CaseType[] = "CaseType";
inline constexpr char Category[] = "Category";
inline constexpr char Text[] = "Text";
inline constexpr char Score[] = "Score";
} // namespace pevo::fields::PevoCrit

namespace pevo::fields::PevoNormalize {
inline constexpr char NORM_TYPE[] = "NORM_TYPE";
inline constexpr char DESCRIPTION[] = "DESCRIPTION";
inline constexpr char FACTOR[] = "FACTOR";
} // namespace pevo::fields::PevoNormalize

namespace pevo::fields::PevoWeights {
inline constexpr char CRITERION[] = "CRITERION";
inline constexpr char WEIGHT[] = "WEIGHT";
} // namespace pevo::fields::PevoWeights

namespace pevo::fields::PevoGrossRevCap {
inline constexpr char GR_BREAK[] = "GR_BREAK";
inline constexpr char GROSS_REVENUE[] = "GROSS_REVENUE";
inline constexpr char ENFORCE_1_PERCENT[] = "ENFORCE_1_PERCENT";
inline constexpr char ENFORCE_2_PERCENT[] = "ENFORCE_2_PERCENT";
inline constexpr char ENFORCE_3_PERCENT[] = "ENFORCE_3_PERCENT";
} // namespace pevo::fields::PevoGrossRevCap

// The scored-wording tables share their first two fields; each names them as its own.
namespace pevo::fields::Criterion {
inline constexpr char Score[] = "Score";
inline constexpr char Text[] = "Text";
} // namespace pevo::fields::Criterion

namespace pevo::fields::HistoryLU {
using namespace Criterion;
inline constexpr char EmpCap[] = "EmpCap";
} // namespace pevo::fields::HistoryLU
namespace pevo::fields::CulpabilityLU {
using namespace Criterion;
}
namespace pevo::fields::OtherMattersLU {
using namespace Criterion;
}
namespace pevo::fields::CircumstancesLU {
using namespace Criterion;
}
namespace pevo::fields::CircumstancesHHGLU {
using namespace Criterion;
}
namespace pevo::fields::GravityLU {
using namespace Criterion;
inline constexpr char critical[] = "critical";
} // namespace pevo::fields::GravityLU
namespace pevo::fields::ExtentLU {
using namespace Criterion;
}
namespace pevo::fields::SINType {
using namespace Criterion;
}
namespace pevo::fields::PredatorScore {
using namespace Criterion;
}
