#pragma once

#include "platform/rtas/CProcess.h"

#include <string>

// The library's native effect process of one effect type: its channel counts
// and the effect initialisation, run once when the host first starts it.
class CEffectProcessRTAS : public CProcess
{
public:
    CEffectProcessRTAS(std::string typeName, int inputs, int outputs);

    // Runs rtasEffectInit the first time only.
    void Init();

    int GetNumInputs() const { return inputs; }
    int GetNumOutputs() const { return outputs; }
    const std::string& GetProcessTypeName() const { return typeName; }

protected:
    virtual void rtasEffectInit() {}

private:
    const std::string typeName;
    const int inputs;
    const int outputs;
    bool initialised = false;
};
