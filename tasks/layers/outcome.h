// What one step of an engine did to the document. Once a write has failed the engine stops and
// reports false, so that the edit around the task is cancelled and nothing is left half done.
#pragma once

enum class Outcome { Unchanged, Changed, Failed };

// Folds a step into the engine's running result; false once the step failed.
inline bool Absorb(Outcome step, bool& changed) {
    if (step == Outcome::Failed) return false;
    if (step == Outcome::Changed) changed = true;
    return true;
}

inline Outcome ChangedIf(bool written) { return written ? Outcome::Changed : Outcome::Failed; }
