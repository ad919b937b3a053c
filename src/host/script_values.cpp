/*
 * Holds the one list keep() appends to, built on first use.
 */
#include "host/script_values.h"

namespace script_values {

std::vector<std::shared_ptr<void>>& storage()
{
    static std::vector<std::shared_ptr<void>> values;
    return values;
}

} // namespace script_values
