#pragma once
// The change-over: from a "C" action chosen in the action dialog to a running product
// (the case count, the "New Product" dialog, the specification check, the label
// download, the packaging materials, the bag tare and the calibration).

// The action dialog's "C" branch, with the action current when its OK was pressed
// and the chosen position. True when the action dialog closes.
bool ChangeOver(int previousAction, int chosen);
