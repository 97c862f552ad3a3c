/*
 * Adds nothing to CPSOLAAnalysisIf; CPSOLAAnalysis derives through it.
 */
#pragma once

#include "engine/psola_analysis/CPSOLAAnalysisIf.h"

class CPSOLAAnalysisEnhIf : public CPSOLAAnalysisIf
{
};
