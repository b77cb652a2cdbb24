/*
 * Maps a result's column type numbers to the report layer's field types.
 */
#include "core/QueryDataSource.h"

namespace core {

reports::FieldType QueryDataSource::fieldType(int i) const
{
    switch (m_result.columnType(i)) {
    case 16: return reports::FieldType::Boolean;
    case 17: return reports::FieldType::Blob;
    case 20:
    case 21:
    case 23: return reports::FieldType::Integer;
    case 700:
    case 701: return reports::FieldType::Float;
    case 1700: return reports::FieldType::Decimal;
    case 1082: return reports::FieldType::Date;
    case 1114:
    case 1184: return reports::FieldType::DateTime;
    // Unlisted types are reported as Text, for instance 1083, which core/Registro.cpp names
    // OidTime.
    default: return reports::FieldType::Text;
    }
}

} // namespace core
