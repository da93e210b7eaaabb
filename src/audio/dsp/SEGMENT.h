#pragma once
// Frame length of an analysed segment and its derived sizes.

class SEGMENT {
public:
    explicit SEGMENT(int n) : sampleCount(n), halfCount(n / 2), quarterCount(n / 4) {}

    int sampleCount;    // N
    int halfCount;      // N/2
    int quarterCount;   // N/4
};
