/*
 * Turns a contract's dates, meter readings and amounts into its price statement, each step feeding
 * the next. The steps are billed days, rental amount, excess kilometres, gross and net before tax,
 * tax, stamp duty for cash, total, and the amount left to pay.
 */
#include "pricing.h"

#include "rentalrules.h"

#include "core/companyparams.h"
#include "core/recordhelpers.h"
#include "core/stampduty.h"

qint64 ExcessKilometres(qint64 kmDp, qint64 kmAr, qint64 allowance, int billedDays)
{
    // Example: readings 1000 and 1900, an allowance of 200 and 3 billed days give 900 - 600 = 300
    // excess kilometres.
    const qint64 excess = kmAr - kmDp - allowance * billedDays;
    return excess < 0 ? 0 : excess;
}

PriceStatement ComputePrice(const PriceInputs &in)
{
    PriceStatement s;
    s.NbDays = ChargedDays(RentalDuration(in.departureDate, in.departureTime, in.returnDate, in.returnTime));
    s.Tarif = in.Tarif;
    s.MontantHT = in.Tarif * s.NbDays;
    s.KmSup = ExcessKilometres(in.KmDp, in.KmAr, in.kmAllowance, s.NbDays);
    s.TotKmSup = in.TarifKmSup * s.KmSup;
    s.Domage = in.Domage;
    s.HtBrut = s.MontantHT + s.TotKmSup + s.Domage;
    s.Remise = in.Remise;
    s.HTNet = s.HtBrut - s.Remise;
    // The one floating step: the tax is cut after two decimals, never rounded up.
    s.MontantTva = Money::fromDouble(TruncDecimals(2, s.HTNet.toDouble() * in.Tva.toDouble() / 100));
    // Only cash (mode 0) carries a stamp duty; every other mode keeps the statement's zero Timbre.
    if (in.paymentMode == 0) {
        const StampDutyResult duty = ComputeStampDuty(CompanyParameters().Formule, s.HTNet, s.MontantTva);
        if (!duty.valid)
            s.warning = InvalidStampDutyMessage();
        s.Timbre = duty.duty;
    }
    s.TTC = s.HTNet + s.MontantTva + s.Timbre;
    s.Avance = in.Avance;
    s.Caution = in.Caution;
    s.APayer = s.TTC - s.Avance - s.Caution;
    return s;
}
