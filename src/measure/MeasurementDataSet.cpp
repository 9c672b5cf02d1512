/*
 * Finds the column set for a data set's meter name, from `device` when one is given and from the
 * catalogue otherwise.
 */
#include "measure/MeasurementDataSet.h"

#include "link/CDevice.h"

namespace kelvra {

ColumnSet ColumnsOf(const MeasurementDataSet& data, const CDevice* device)
{
    return device ? device->ColumnSetOf(data.strMeter) : catalogue::ColumnSetOf(data.strMeter);
}

}  // namespace kelvra
