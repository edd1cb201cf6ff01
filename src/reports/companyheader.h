#pragma once

#include "core/companyparams.h"
#include "document.h"

// The agency's particulars printed at the top of the documents.
namespace Reports
{

struct Company {
    QString name;
    CompanyParametersRecord params;

    // CompanyName and the parameters in memory.
    static Company current();
};

// Each adds its lines to band from its current height down, across width, and grows it.
// Name, status, address alone, "Mobile : ... / Fixe : ...".
void centredHeader(Band *band, const Company &company, double width);
// Name and status on one line, the fixed activity line, address, phones.
void reservationHeader(Band *band, const Company &company, double width);
// Left column of particulars, the identifiers on the right when asked, a double rule.
void leftHeader(Band *band, const Company &company, double width, bool identifiers);
// Centred name, capital and status, a double rule, address and phones left, identifiers right.
void invoiceHeader(Band *band, const Company &company, double width);

QString phonesLine(const Company &company);

} // namespace Reports
