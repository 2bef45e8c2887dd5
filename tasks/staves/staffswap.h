// Exchanging the music of the top and the bottom staff of the selection through the host's
// clipboard; the staves between them are not touched.
#pragma once

#include "core/base.h"

class FCStavesSwapper : public __FCBase {
public:
    explicit FCStavesSwapper(bool retainClefs) : retainClefs_(retainClefs) {}
    const char* ClassName() const override { return "FCStavesSwapper"; }

    // False, with nothing changed, when the selection has no two staves to swap or the host
    // could not copy both.
    bool SwapStaves();

private:
    bool retainClefs_;
};
