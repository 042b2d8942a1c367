// The release of this installer program: the number in its log header, its version resource and
// the version of its Add/Remove Programs entry. The resource compiler reads this file too, so it
// holds only preprocessor definitions.
#pragma once

// The release as the product names it: year, month and day of the build and its number that day.
#define QUIL_RELEASE "1406191"
// The same as the four numbers of a Windows version resource: 14.6.19.1.
#define QUIL_RELEASE_NUMBERS 14, 6, 19, 1
