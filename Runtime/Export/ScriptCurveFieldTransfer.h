#pragma once

class ScriptCurveFieldHost;

// The keys of a script's AnimationCurve field as the curve's own float curve
// (Runtime/Export/ScriptAnimationCurve.h) stores them, for the script-field
// transfer; installed by the engine's wiring. Lives as long as the program.
ScriptCurveFieldHost& GetScriptCurveFieldTransfer();
