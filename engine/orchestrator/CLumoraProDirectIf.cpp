/*
 * Drives one engine block through the interface: push, each step in order, then pull.
 */
#include "engine/orchestrator/CLumoraProDirectIf.h"

int CLumoraProDirectIf::runBlock(float** in, int frames, float** out)
{
    if (pushInput(in, frames) != kStatusOk)
        return -1;
    for (int step = 0; step < getNumSteps(); ++step)
        if (processStep() < 0)
            return -1;
    return pullOutput(out);
}
