#pragma once
// The identifier lists of the Settings tab's combo boxes as list models' rows, from the
// parameter catalogue's lists (isPotAxisFunction is there too).

#include "idlistmodel.h"
#include "parametercatalogue.h"

const IdListModel::List &potFunctionList();
const IdListModel::List &gripTypeList();
