#pragma once
// The builder filled as the QC record writer fills it (the worked UPDATE example).
#include "data/uSql.h"

inline TSql QcUpdateExample() {
    TSql s;
    s.Add("product", "4711", true);
    s.Add("qc_name", "", true);
    s.AddInt("release", 0);
    s.AddFloat("decl_wt", 454);
    s.Add("qc_date", "sysdate()", false);
    s.AddFloat("avg_wgt", 455.2);
    s.AddInt("samp_cnt", 10);
    return s;
}
