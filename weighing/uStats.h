#pragma once
// Sample statistics of the two filling heads.

// A gross bag weight accepted by the scale link.
void ProcessSample(double gross);
