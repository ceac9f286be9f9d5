#pragma once

// One panel picture of "/home/images/" and the grid its copies are placed on
// (a soft-key column, a row of value fields, the two channel tabs).
struct CImgLocation {
    const char* image;   // "" where the record has no picture
    const char* image2;  // inactive form, mask or alternate; null when none
    int x0;              // grid cell (0, 0) on the 800 x 480 screen
    int y0;
    int dx;              // step from one column to the next
    int dy;              // step from one row to the next
    int height;          // record 0: height of the tab's title band
};
