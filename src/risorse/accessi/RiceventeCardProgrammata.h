#pragma once

// What a window that opens the terminal command dialog offers to take a card
// just programmed at the programming terminal. The dialog looks for it on its
// owner, so it never needs to know the owner's class.
class RiceventeCardProgrammata {
public:
    virtual ~RiceventeCardProgrammata() = default;
    virtual void AssegnaCardProgrammata(int idCartaChip) = 0;
};
