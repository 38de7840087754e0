/*
 * Turns the catalogue's choice pairs into IdListModel rows.
 */
#include "settingslists.h"

#include "parametercatalogue.h"

namespace {

IdListModel::List listOf(ParamChoices choices)
{
    IdListModel::List list;
    for (const ParamChoice &c : paramChoiceList(choices))
        list.append({c.first, c.second});
    return list;
}

} // namespace

const IdListModel::List &potFunctionList()
{
    // Each list is built on its first call and shared from then on.
    static const IdListModel::List list = listOf(ParamChoices::PotFunction);
    return list;
}

const IdListModel::List &gripTypeList()
{
    static const IdListModel::List list = listOf(ParamChoices::GripType);
    return list;
}
