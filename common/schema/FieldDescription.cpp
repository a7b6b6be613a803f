#include "schema/FieldDescription.h"

namespace pevo {

bool fieldDefOf(const FieldDescription& d, FieldDef* out)
{
    FieldDef f{d.name, FieldType::Text, 0, false};
    switch (d.type) {
    case fieldcode::Text:
        if (d.size <= 0)
            return false;
        f.size = d.size;
        break;
    case fieldcode::LargeObject:
        f.type = FieldType::Memo;
        break;
    case fieldcode::Logical:
        f.type = FieldType::Logical;
        break;
    case fieldcode::Short:
        f.type = FieldType::Int16;
        break;
    case fieldcode::Long:
        f.type = FieldType::Int32;
        break;
    case fieldcode::Number:
        f.type = FieldType::Float;
        break;
    default:
        return false;
    }
    *out = f;
    return true;
}

} // namespace pevo
