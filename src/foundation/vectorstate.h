#pragma once

// Code that runs before a long numeric loop (Qt's raster drawing, some library routines) may
// return with the upper halves of the AVX registers still in use. Plain SSE code then runs
// several times slower on some processors, until something clears them. The program's
// application calls this after every event it dispatches; a loop over a whole record that may
// follow drawing or a driver's code within one handler calls it first as well. On processors
// without AVX it does nothing.
void ClearUpperVectorState();
