#include "weighing/uStats.h"

#include "app/uShared.h"

void ProcessSample(double gross) {
    TSharedState& g = Shared();
    // Machines 14 and 18 weigh without a bag on the scale's tare.
    const int m = g.Setup.MachineNo;
    const double x = (m == 14 || m == 18) ? gross : gross - g.WeighLimits.Tare;
    StationDisplay().SetText(TStationDisplay::Wgt, QString::asprintf("%.2f", x));
}
