/*
 * Adds nothing to CPSOLAAnalysisIf; it only names a further interface type.
 */
#pragma once

#include "engine/CPSOLAAnalysisIf.h"

class CPSOLAAnalysisEnhIf : public CPSOLAAnalysisIf
{
};
