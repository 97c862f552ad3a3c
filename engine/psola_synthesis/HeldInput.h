#pragma once

namespace PSOLASynthForLumoraPro
{

// The input held in the input buffers: fill frames that end at analysis-time
// position end.
struct HeldInput
{
    int fill = 0;
    int end = 0;

    // Input-buffer index of an analysis-time position, and back.
    int index(int position) const { return position + fill - end; }
    int position(int index) const { return index + end - fill; }
};

} // namespace PSOLASynthForLumoraPro
