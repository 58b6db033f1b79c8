#pragma once

// Code that runs before a long numeric loop (Qt's raster drawing, some library routines) may
// return with the upper halves of the AVX registers still in use. Plain SSE code then runs
// several times slower on some processors, until something clears them. A loop over a whole
// record calls this first; on processors without AVX it does nothing.
void ClearUpperVectorState();
