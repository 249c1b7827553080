#pragma once
// The station's forms, registered with the dialog host so that what logic asks for
// is shown.
void RegisterStationDialogs();
