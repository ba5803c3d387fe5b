#pragma once

// Down-sampling by a whole factor (Fin = D x Fout, so O = 1 and the decimation stage is trivial:
// it keeps every D-th output of the long filter), D up to the split engine's most phase streams. Filtering every input position and
// then dropping all but one in D wastes most of the transforms; instead the long filter runs as
// up-sampling's engine runs it, at 1 / D of its rate over the input's D phase streams, and only
// the kept outputs are ever computed. The engine's interpolation stage is the identity here: the
// long filter's rate is the input's own.
//
// Conventions: as clUpEngine's, the input being the interpolated stream.

#include <cstdint>
#include <vector>

#include "audio/resample/resampler_up_engine.h"

class clWholeDownEngine : public clUpEngine {
  public:
    // The whole factors this engine takes; others go to clDownEngine.
    static bool Takes(const ResamplerDesign& design, std::int32_t inputRate,
                      std::int32_t outputRate);

    void Prepare(const ResamplerDesign& design, int channels, std::int32_t inputRate,
                 std::int32_t outputRate);
    // The engine runs on the form it made of the design, which gives only the long filter's
    // spectra for a short batch.
    void Batch(const ResamplerDesign& design, const clAudioBuffer& taken,
               const std::vector<StepPlan>& plan, std::size_t steps, const Emission& emit);

  private:
    // The design as up-sampling's engine reads it, O = D and no short filter; its long filter
    // stays in the converter's design.
    ResamplerDesign keptOutputs_;
};
